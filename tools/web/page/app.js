// The page: the form, the job list kept live over server-sent events, and
// the results of the job chosen.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  let jobs = [];
  let lastResultsRefresh = 0;

  const percent = (f) => (100 * f).toFixed(1) + " %";
  function duration(s) {
    if (!s || !isFinite(s)) return "";
    if (s < 60) return s.toFixed(0) + " s";
    if (s < 3600) return Math.floor(s / 60) + " min " + Math.floor(s % 60) + " s";
    if (s < 86400) return Math.floor(s / 3600) + " h " + Math.floor((s % 3600) / 60) + " min";
    return Math.floor(s / 86400) + " d " + Math.floor((s % 86400) / 3600) + " h";
  }
  function rate(r) {
    if (!r) return "";
    return r >= 1e6 ? (r / 1e6).toFixed(2) + " M" : r >= 1e3 ? (r / 1e3).toFixed(1) + " k" : r.toFixed(0);
  }

  async function act(id, what) {
    if (what === "delete" && !confirm(`Delete job ${id} with its result file? This cannot be undone.`)) return;
    const r = what === "delete" ? await Form.api(`/api/jobs/${id}`, { method: "DELETE" })
                                : await Form.api(`/api/jobs/${id}/${what}`, { method: "POST" });
    if (r.status !== 200) alert(r.body.error || "refused");
    if (what === "delete" && r.status === 200) Results.hide(id);
  }

  function button(text, id, what) {
    const b = Form.el("button", { type: "button", "data-action": what, text });
    b.addEventListener("click", () => (what === "open" ? openResults(id) : act(id, what)));
    return b;
  }

  function openResults(id) {
    const j = jobs.find((x) => x.id === id);
    if (j) Results.show(j);
  }

  function render() {
    $("jobs-empty").hidden = jobs.length > 0;
    $("job-table").hidden = jobs.length === 0;
    const rows = jobs.map((j) => {
      const bar = Form.el("progress", { max: "1", value: String(j.fraction), "aria-label": "progress of " + j.id });
      const actions = Form.el("span", { class: "toolbar" });
      if (j.state === "running" || j.state === "queued") actions.append(button("Stop", j.id, "stop"));
      if (j.resumable) actions.append(button("Resume", j.id, "resume"));
      actions.append(button("Results", j.id, "open"));
      if (j.state !== "stopping") actions.append(button("Delete", j.id, "delete"));
      const state = j.state + (j.message ? ` — ${j.message}` : "");
      return Form.el("tr", { "data-job": j.id, "data-state": j.state },
        Form.el("td", { text: j.id }), Form.el("td", { text: j.mode }),
        Form.el("td", { class: "state-" + j.state, text: state }),
        Form.el("td", {}, bar, Form.el("span", { class: "percent", text: " " + percent(j.fraction) })),
        Form.el("td", { text: j.day || "" }), Form.el("td", { class: "lines", text: Number(j.lines).toLocaleString("en") }),
        Form.el("td", { text: j.state === "running" ? rate(j.seedsPerSecond) : "" }),
        Form.el("td", { text: j.state === "running" ? duration(j.secondsLeft) : "" }),
        Form.el("td", {}, actions));
    });
    $("job-table").tBodies[0].replaceChildren(...rows);
    const shown = Results.current();
    if (shown) {
      const j = jobs.find((x) => x.id === shown.id);
      if (!j) { Results.hide(shown.id); return; }
      Results.show(j);
      // The table and the plots follow a running search about once a second.
      const now = Date.now();
      if ((j.state === "running" || shown.state !== j.state) && now - lastResultsRefresh > 1000) {
        lastResultsRefresh = now;
        Results.load();
        Plots.load();
      }
    }
  }

  function listen() {
    const events = new EventSource("/api/events");
    events.addEventListener("jobs", (e) => { jobs = JSON.parse(e.data); render(); });
    events.onerror = () => { /* the browser reconnects by itself */ };
  }

  window.addEventListener("DOMContentLoaded", async () => {
    Results.init();
    await Form.init((id) => {
      // Show the new job's results as soon as it is in the list.
      const wait = setInterval(() => {
        if (jobs.some((j) => j.id === id)) { clearInterval(wait); openResults(id); }
      }, 100);
      setTimeout(() => clearInterval(wait), 10000);
    });
    listen();
  });
})();
