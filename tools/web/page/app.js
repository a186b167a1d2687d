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

  // The actions a job offers in its state.
  function actionsOf(j) {
    const list = [];
    if (j.state === "running" || j.state === "queued") list.push(["Stop", "stop"]);
    if (j.resumable) list.push(["Resume", "resume"]);
    list.push(["Results", "open"]);
    if (j.state !== "stopping") list.push(["Delete", "delete"]);
    return list;
  }

  // A row is updated in place, its buttons kept while the job offers the
  // same actions: a button redrawn under the pointer would lose the click.
  function updateRow(tr, j) {
    const cells = tr.cells;
    cells[2].className = "state-" + j.state;
    cells[2].textContent = j.state + (j.message ? ` — ${j.message}` : "");
    cells[3].querySelector("progress").value = j.fraction;
    cells[3].querySelector(".percent").textContent = " " + percent(j.fraction);
    cells[4].textContent = j.day || "";
    cells[5].textContent = Number(j.lines).toLocaleString("en");
    cells[6].textContent = j.state === "running" ? rate(j.seedsPerSecond) : "";
    cells[7].textContent = j.state === "running" ? duration(j.secondsLeft) : "";
    const actions = actionsOf(j);
    const key = actions.map((a) => a[1]).join(",");
    if (tr.dataset.actions !== key) {
      tr.dataset.actions = key;
      const box = Form.el("span", { class: "toolbar" }, ...actions.map(([text, what]) => button(text, j.id, what)));
      cells[8].replaceChildren(box);
    }
    tr.dataset.state = j.state;
  }

  function newRow(j) {
    const bar = Form.el("progress", { max: "1", value: "0", "aria-label": "progress of " + j.id });
    return Form.el("tr", { "data-job": j.id },
      Form.el("td", { text: j.id }), Form.el("td", { text: j.mode }), Form.el("td"),
      Form.el("td", {}, bar, Form.el("span", { class: "percent" })),
      Form.el("td"), Form.el("td", { class: "lines" }), Form.el("td"), Form.el("td"), Form.el("td"));
  }

  function render() {
    $("jobs-empty").hidden = jobs.length > 0;
    $("job-table").hidden = jobs.length === 0;
    const body = $("job-table").tBodies[0];
    const existing = new Map([...body.rows].map((tr) => [tr.dataset.job, tr]));
    const rows = jobs.map((j) => {
      const tr = existing.get(j.id) || newRow(j);
      updateRow(tr, j);
      return tr;
    });
    rows.forEach((tr, i) => { if (body.rows[i] !== tr) body.insertBefore(tr, body.rows[i] || null); });
    while (body.rows.length > rows.length) body.deleteRow(rows.length);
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
    Auth.events("/api/events", { jobs: (e) => { jobs = JSON.parse(e.data); render(); } });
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
