// The results table of one job: a page at a time from the server, sorted
// and filtered there over the whole file.
"use strict";

const Results = (() => {
  const pageSize = 100;
  let job = null;        // the job shown
  let columns = [];
  let sort = null, descending = false, offset = 0, matches = 0;
  let filters = [];
  let lastRows = [];
  let refreshTimer = null;
  const $ = (id) => document.getElementById(id);
  const lang = () => $("lang").value;

  function columnName(c) { return lang() === "en" ? c.en : c.ja; }

  function renderHead() {
    const tr = Form.el("tr");
    columns.forEach((c, i) => {
      const mark = sort === i ? (descending ? " ▼" : " ▲") : "";
      const b = Form.el("button", { type: "button", "data-column": String(i), title: Texts.t("sortBy", { name: columnName(c) }), text: columnName(c) + mark });
      b.addEventListener("click", () => {
        if (sort === i) descending = !descending; else { sort = i; descending = false; }
        offset = 0;
        renderHead();
        load();
      });
      const th = Form.el("th", { "aria-sort": sort === i ? (descending ? "descending" : "ascending") : "none" }, b);
      tr.append(th);
    });
    $("result-table").tHead.replaceChildren(tr);
    const select = $("f-value-column");
    const chosen = select.value;
    select.replaceChildren(Form.el("option", { value: "", text: "—" }));
    columns.forEach((c, i) => { if (c.distribution || c.kind !== "text") select.append(Form.el("option", { value: String(i), text: columnName(c) })); });
    select.value = chosen;
  }

  function renderRows(rows) {
    lastRows = rows;
    $("result-table").tBodies[0].replaceChildren(...rows.map((r) => Form.el("tr", { "data-row": String(r.row) },
      ...r.fields.map((f, i) => Form.el("td", { class: columns[i] && columns[i].kind === "number" ? "n" : "", text: f })))));
  }

  function readFilters() {
    const list = [];
    const add = (column, min, max) => { if (min !== "" || max !== "") list.push({ column, min: min || null, max: max || null }); };
    add("date", $("f-date-min").value, $("f-date-max").value);
    add("time", $("f-time-min").value, $("f-time-max").value);
    const timer0 = columns.findIndex((c) => c.ja === "Timer0");
    if (timer0 >= 0) add(timer0, $("f-timer0-min").value.trim(), $("f-timer0-max").value.trim());
    const keys = columns.findIndex((c) => c.ja === "キー入力");
    if (keys >= 0 && $("f-keys").value !== "") list.push({ column: keys, equals: $("f-keys").value === "(none)" ? "" : $("f-keys").value });
    const v = $("f-value-column").value;
    if (v !== "") {
      const c = columns[Number(v)];
      const min = $("f-value-min").value.trim(), max = $("f-value-max").value.trim();
      if (c.kind === "text") { if (min !== "") list.push({ column: Number(v), equals: min }); }
      else add(Number(v), min, max);
    }
    return list;
  }

  // The filters as an address parameter, for the plots and the download.
  function filterParams() {
    const p = new URLSearchParams({ lang: lang() });
    if (filters.length) p.set("filters", JSON.stringify(filters));
    return p.toString();
  }

  function refuseFilter(body) {
    // The table it replaced goes: no rows stand under a filter they do not match.
    $("result-table").tBodies[0].replaceChildren();
    $("page-text").textContent = "";
    const kinds = { date: "kindDate", time: "kindTime", hex: "kindHex", text: "kindText", number: "kindNumber" };
    const text = body.column && kinds[body.expects]
      ? Texts.t("filterRefused", { column: body.column, kind: Texts.t(kinds[body.expects]), value: body.value })
      : body.error;
    $("table-status").textContent = text;
    $("table-status").className = "message bad";
    Plots.clear(text);
  }

  async function load() {
    if (!job) return;
    const id = job.id;
    const r = await Form.postJson(`/api/jobs/${id}/table`, { offset, limit: pageSize, sort, descending, filters, english: lang() === "en" });
    if (!job || job.id !== id) return;
    if (r.status !== 200) return refuseFilter(r.body || {});
    const b = r.body;
    // The head is redrawn only when it changes: a button redrawn under the
    // pointer would lose the click.
    if (b.columns.length && JSON.stringify(b.columns) !== JSON.stringify(columns)) { columns = b.columns; renderHead(); }
    renderRows(b.rows);
    matches = b.matches;
    const ix = b.index;
    const pct = ix.stableBytes ? Math.floor((100 * ix.indexedBytes) / ix.stableBytes) : 0;
    $("index-progress").textContent = ix.complete ? Texts.t("indexComplete", { rows: Texts.number(ix.rows) })
                                                  : Texts.t("indexGrowing", { rows: Texts.number(ix.rows), pct });
    $("table-status").className = "message";
    $("table-status").textContent = filters.length ? Texts.t("tableMatches", { n: Texts.number(matches), all: Texts.number(b.indexedRows) })
                                                   : matches === 1 ? Texts.t("tableLine") : Texts.t("tableLines", { n: Texts.number(matches) });
    const last = Math.min(offset + pageSize, matches);
    $("page-text").textContent = matches ? Texts.t("pageText", { first: Texts.number(offset + 1), last: Texts.number(last), n: Texts.number(matches) }) : "";
    $("page-prev").disabled = $("page-first").disabled = offset === 0;
    $("page-next").disabled = offset + pageSize >= matches;
    $("f-keys").parentElement.hidden = !columns.some((c) => c.ja === "キー入力");
    $("download-filtered").href = `/api/jobs/${id}/rows.csv?${filterParams()}`;
    $("download-filtered").hidden = filters.length === 0;
    Plots.load(filterParams(), filters.length ? matches : null);
    scheduleRefresh(!ix.complete);
  }

  function scheduleRefresh(again) {
    clearTimeout(refreshTimer);
    if (again) refreshTimer = setTimeout(load, 1500);
  }

  function show(j) {
    const changed = !job || job.id !== j.id;
    job = j;
    if (!changed) return;
    $("results").hidden = false;
    $("results-job").textContent = `${j.mode} · ${j.id}`;
    $("download-txt").href = `/api/jobs/${j.id}/result.txt`;
    $("download-csv").href = `/api/jobs/${j.id}/result.csv`;
    $("download-request").href = `/api/jobs/${j.id}/request.toml`;
    columns = []; sort = null; descending = false; offset = 0; filters = [];
    clearFilterInputs();
    Plots.show(j);
    load();
  }

  function hide(id) {
    if (job && job.id === id) { job = null; $("results").hidden = true; clearTimeout(refreshTimer); }
  }

  function clearFilterInputs() {
    for (const id of ["f-date-min", "f-date-max", "f-time-min", "f-time-max", "f-timer0-min", "f-timer0-max", "f-value-min", "f-value-max"]) $(id).value = "";
    $("f-keys").value = "";
    $("f-value-column").value = "";
  }

  function setKeyChoices(keys) {
    const select = $("f-keys");
    const chosen = select.value;
    select.replaceChildren(Form.el("option", { value: "", text: Texts.t("anyKeys") }),
                           ...keys.map(([k]) => Form.el("option", { value: k, text: k === "(none)" ? Texts.t("noKeys") : k })));
    select.value = chosen;
  }

  function init() {
    $("apply-filters").addEventListener("click", () => { filters = readFilters(); offset = 0; load(); });
    $("clear-filters").addEventListener("click", () => { clearFilterInputs(); filters = []; offset = 0; load(); });
    $("page-first").addEventListener("click", () => { offset = 0; load(); });
    $("page-prev").addEventListener("click", () => { offset = Math.max(0, offset - pageSize); load(); });
    $("page-next").addEventListener("click", () => { offset += pageSize; load(); });
  }

  // The language switched: the heads, the cells and the plots in it.
  function relabel() {
    if (!job) return;
    if (columns.length) renderHead();
    load();
  }

  return { init, show, hide, load, relabel, setKeyChoices, columnName, current: () => job };
})();
