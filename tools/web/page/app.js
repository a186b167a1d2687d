// The page: the form, the job list kept live over server-sent events, and
// the results of the job chosen.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const t = Texts.t;
  let jobs = [];
  let lastResultsRefresh = 0;
  const summaries = new Map();  // job id -> its request's values (they never change)
  const lastDay = new Map();    // job id -> the day it last worked on, kept when it stops

  const percent = (f) => (100 * f).toFixed(1) + " %";

  async function act(id, what) {
    if (what === "delete" && !confirm(t("confirmDelete", { id }))) return;
    const r = what === "delete" ? await Form.api(`/api/jobs/${id}`, { method: "DELETE" })
                                : await Form.api(`/api/jobs/${id}/${what}`, { method: "POST" });
    if (r.status !== 200) alert(t("refused", { error: r.body.error || r.status }));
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
    render();
  }

  // The actions a job offers in its state.
  function actionsOf(j) {
    const list = [];
    if (j.state === "running" || j.state === "queued") list.push(["actionStop", "stop"]);
    if (j.resumable) list.push(["actionResume", "resume"]);
    list.push(["actionOpen", "open"]);
    if (j.state !== "stopping") list.push(["actionDelete", "delete"]);
    return list;
  }

  const stateKey = (s) => "state" + s[0].toUpperCase() + s.slice(1);

  // What the job searches: its days and hours, from its request.
  function whatText(id) {
    const v = summaries.get(id);
    if (!v) return "";
    const d = v.dates || {}, h = (v.time || {}).hours;
    const days = !d.to || d.to === d.from ? t("jobDay", { from: d.from }) : t("jobDays", { from: d.from, to: d.to });
    const hours = h === undefined ? [0, 23] : Array.isArray(h) ? h : [h, h];
    const hourText = hours[0] === hours[1] ? t("jobHour", { from: hours[0] }) : t("jobHours", { from: hours[0], to: hours[1] });
    return days + ", " + hourText;
  }

  async function fetchSummary(id) {
    summaries.set(id, null);
    const r = await Form.api(`/api/jobs/${id}/request.json`);
    if (r.status === 200 && r.body.ok) { summaries.set(id, r.body.values); render(); }
  }

  function madeText(created) {
    const when = new Date(created);
    if (isNaN(when)) return "";
    return t("jobMade", { when: when.toLocaleString(Texts.lang() === "ja" ? "ja-JP" : "en-GB", { dateStyle: "medium", timeStyle: "short" }) });
  }

  // An item is updated in place, its buttons kept while the job offers the
  // same actions: a button redrawn under the pointer would lose the click.
  function updateItem(li, j) {
    const part = (name) => li.querySelector("." + name);
    if (!summaries.has(j.id)) fetchSummary(j.id);
    if (j.day) lastDay.set(j.id, j.day);
    part("what").textContent = whatText(j.id);
    part("made").textContent = madeText(j.created);
    part("state").className = "state state-" + j.state;
    part("state").textContent = t(stateKey(j.state));
    part("note").textContent = j.state === "failed" ? j.message : j.state === "stopped" ? t("stoppedHint") : "";
    li.querySelector("progress").value = j.fraction;
    part("percent").textContent = percent(j.fraction);
    const day = lastDay.get(j.id);
    part("day").textContent = day && j.state !== "finished" ? t("dayAt", { day }) : "";
    part("lines").textContent = Number(j.lines) === 1 ? t("line") : t("lines", { n: Texts.number(j.lines) });
    const running = j.state === "running";
    part("speed").textContent = running && j.seedsPerSecond ? t("speed", { rate: Texts.rate(j.seedsPerSecond) }) : "";
    part("left").textContent = running && j.secondsLeft ? t("left", { time: Texts.duration(j.secondsLeft) }) : "";
    const actions = actionsOf(j);
    const key = actions.map((a) => a[1]).join(",") + "/" + Texts.lang();
    if (li.dataset.actions !== key) {
      li.dataset.actions = key;
      part("actions").replaceChildren(...actions.map(([text, what]) => button(t(text), j.id, what)));
    }
    li.dataset.state = j.state;
    const shown = Results.current();
    li.classList.toggle("chosen", !!shown && shown.id === j.id);
  }

  function newItem(j) {
    const span = (name) => Form.el("span", { class: name });
    return Form.el("li", { class: "job", "data-job": j.id },
      Form.el("div", { class: "job-head" }, Form.el("strong", { class: "mode", text: j.mode }), span("what"), span("made")),
      Form.el("div", { class: "job-progress" }, span("state"),
              Form.el("progress", { max: "1", value: "0", "aria-label": j.id }), span("percent"), span("lines"), span("day"),
              span("speed"), span("left")),
      Form.el("div", { class: "job-foot" }, span("note"), Form.el("span", { class: "toolbar actions" }), Form.el("code", { class: "id", text: j.id })));
  }

  function render() {
    $("jobs-empty").hidden = jobs.length > 0;
    const list = $("job-list");
    const existing = new Map([...list.children].map((li) => [li.dataset.job, li]));
    // The newest job first.
    const items = jobs.slice().reverse().map((j) => {
      const li = existing.get(j.id) || newItem(j);
      updateItem(li, j);
      return li;
    });
    items.forEach((li, i) => { if (list.children[i] !== li) list.insertBefore(li, list.children[i] || null); });
    while (list.children.length > items.length) list.lastElementChild.remove();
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
      }
    }
  }

  function listen() {
    Auth.events("/api/events", { jobs: (e) => { jobs = JSON.parse(e.data); render(); } });
  }

  window.addEventListener("DOMContentLoaded", async () => {
    $("lang").value = Texts.lang();
    Texts.apply();
    $("lang").addEventListener("change", () => {
      Texts.set($("lang").value);
      Form.relabel();
      render();
      Results.relabel();
    });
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
