// The plots of a job's results, drawn by Chart.js from counts the server
// keeps over the whole file: hits per day, per hour, per Timer0 value, per
// key combination and the distribution of each value column. One series a
// plot, with labelled axes, so nothing depends on colour; the figures
// behind every plot are in its tooltip and in a table under it. With a
// filter on the table the server counts only the lines that pass it, and
// the page says so above the plots.
"use strict";

const Plots = (() => {
  let job = null;
  let charts = {};
  let last = null;
  let valueColumn = null;
  let params = "";
  let filteredCount = null;
  const t = Texts.t;
  const $ = (id) => document.getElementById(id);

  function figuresTable(rows, label) {
    const table = Form.el("table", { class: "figures" });
    table.append(Form.el("thead", {}, Form.el("tr", {}, Form.el("th", { text: label }), Form.el("th", { text: t("axisLines") }))));
    const body = Form.el("tbody");
    for (const [k, n] of rows) body.append(Form.el("tr", {}, Form.el("td", { text: String(k) }), Form.el("td", { class: "n", text: Texts.number(n) })));
    table.append(body);
    return table;
  }

  function plotBox(key, title, xLabel, rows, extra) {
    let box = document.querySelector(`.plot[data-plot="${key}"]`);
    if (!box) {
      box = Form.el("div", { class: "plot", "data-plot": key });
      box.append(Form.el("h4", { text: title }));
      if (extra) box.append(extra);
      // A box of fixed height: a responsive chart in a box that grows with
      // it would grow without end.
      const canvas = Form.el("canvas", { role: "img", "aria-label": title });
      box.append(Form.el("div", { class: "chart-box" }, canvas));
      box.append(Form.el("details", {}, Form.el("summary", { text: t("figures") })));
      $("plots").append(box);
      charts[key] = new Chart(canvas.getContext("2d"), {
        type: "bar",
        data: { labels: [], datasets: [{ label: "lines", data: [], backgroundColor: "#0a5bd3", borderColor: "#06306f", borderWidth: 1 }] },
        options: {
          animation: false, responsive: true, maintainAspectRatio: false,
          plugins: { legend: { display: false }, tooltip: { callbacks: { label: (c) => t("tooltipLines", { n: Texts.number(c.raw) }) } } },
          scales: { x: { title: { display: true, text: xLabel } }, y: { beginAtZero: true, ticks: { precision: 0 }, title: { display: true, text: t("axisLines") } } },
        },
      });
    }
    box.querySelector("h4").textContent = title;
    const chart = charts[key];
    chart.options.scales.x.title.text = xLabel;
    chart.options.scales.y.title.text = t("axisLines");
    chart.data.labels = rows.map((r) => String(r[0]));
    chart.data.datasets[0].data = rows.map((r) => r[1]);
    chart.update();
    const details = box.querySelector("details");
    const open = details.open;
    details.replaceChildren(Form.el("summary", { text: t("figures") }), figuresTable(rows, xLabel));
    details.open = open;
  }

  const kTopKeys = 20;

  // The 20 most frequent key combinations, the rest summed as "others".
  function topKeys(perKeys) {
    const sorted = perKeys.slice().sort((a, b) => b[1] - a[1] || String(a[0]).localeCompare(String(b[0])));
    const named = sorted.map(([k, n]) => [k === "(none)" ? t("noKeys") : k, n]);
    if (named.length <= kTopKeys + 1) return named;
    const rest = named.slice(kTopKeys).reduce((sum, r) => sum + r[1], 0);
    return [...named.slice(0, kTopKeys), [t("others"), rest]];
  }

  // The whole range of a column whose values have one (individual values
  // 0 to 31, a hidden power's 30 to 70), so that its axis shows every value
  // of it; other columns span the values counted.
  function rangeOf(v) {
    if (["H", "A", "B", "C", "D", "S"].includes(v.en)) return [0, 31];
    if (v.en === "power") return [30, 70];
    return null;
  }

  // Every value from the least to the greatest counted (or of `range`),
  // those without a line at 0, so that the axis has no gaps; "other" and
  // "?" at the end.
  function everyValue(counts, hex, range) {
    const read = (k) => (hex ? parseInt(k, 16) : Number(k));
    const known = counts.filter(([k]) => k !== "other" && k !== "?" && /^-?[0-9a-fA-F]+$/.test(String(k)) && isFinite(read(k)));
    const extra = counts.filter((r) => !known.includes(r));
    if (!known.length) return counts;
    const byValue = new Map(known.map(([k, n]) => [read(k), n]));
    const least = Math.min(...byValue.keys(), ...(range ? [range[0]] : []));
    const greatest = Math.max(...byValue.keys(), ...(range ? [range[1]] : []));
    if (greatest - least > 4096) return [...known.sort((a, b) => read(a[0]) - read(b[0])), ...extra];
    const rows = [];
    for (let v = least; v <= greatest; v++) rows.push([hex ? v.toString(16) : String(v), byValue.get(v) || 0]);
    return [...rows, ...extra];
  }

  function draw() {
    if (!last) return;
    const p = last;
    $("plots-scope").textContent = p.filtered ? t("plotsFiltered", { n: Texts.number(filteredCount || 0) }) : t("plotsWhole");
    $("plots-scope").className = "message" + (p.filtered ? " filtered" : "");
    plotBox("day", t("perDay"), t("axisDay"), p.perDay);
    plotBox("hour", t("perHour"), t("axisHour"), p.perHour.map((n, h) => [h, n]));
    plotBox("timer0", t("perTimer0"), "Timer0", everyValue(p.perTimer0, true));
    const keyBox = document.querySelector('.plot[data-plot="keys"]');
    if (p.perKeys.length) plotBox("keys", t("perKeys"), t("axisKeys"), topKeys(p.perKeys));
    else if (keyBox) keyBox.hidden = true;
    if (keyBox && p.perKeys.length) keyBox.hidden = false;
    if (!p.filtered) Results.setKeyChoices(p.perKeys);
    if (p.values.length) {
      let select = $("plot-value-column");
      if (!select) {
        select = Form.el("select", { id: "plot-value-column", "aria-label": t("column") });
        select.addEventListener("change", () => { valueColumn = Number(select.value); draw(); });
        plotBox("values", "", t("axisValue"), [], Form.el("label", {}, Form.el("span", { "data-t": "column", text: t("column") }), " ", select));
      }
      const ja = Texts.lang() === "ja";
      const chosen = valueColumn !== null && p.values.some((v) => v.column === valueColumn) ? valueColumn : p.values[0].column;
      select.replaceChildren(...p.values.map((v) => Form.el("option", { value: String(v.column), text: ja ? v.ja : v.en })));
      select.value = String(chosen);
      const v = p.values.find((x) => x.column === chosen);
      const rows = v.kind === "number" ? everyValue(v.counts, false, rangeOf(v)) : v.counts.slice();
      const name = ja ? v.ja : v.en;
      plotBox("values", t("distribution", { name }), name, rows);
    }
  }

  // `query`: the table's filters and language as an address parameter;
  // `matching`: the lines the filter keeps (null without a filter).
  async function load(query, matching) {
    if (query !== undefined) { params = query; filteredCount = matching; }
    if (!job) return;
    const id = job.id;
    const r = await Form.api(`/api/jobs/${id}/plots?${params}`);
    if (!job || job.id !== id) return;
    if (r.status !== 200) return clear(r.body && r.body.error);
    $("plots").hidden = false;
    last = r.body;
    draw();
  }

  // No plots while the table's filter is refused: they would show lines it does not.
  function clear(reason) {
    last = null;
    $("plots").hidden = true;
    $("plots-scope").textContent = t("plotsRefused", { reason: reason || "" });
    $("plots-scope").className = "message bad";
  }

  function show(j) {
    job = j;
    for (const c of Object.values(charts)) c.destroy();
    charts = {};
    last = null;
    valueColumn = null;
    params = "";
    filteredCount = null;
    $("plots").replaceChildren();
  }

  return { show, load, clear, redraw: draw };
})();
