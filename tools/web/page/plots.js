// The plots of a job's results, drawn by Chart.js from counts the server
// keeps over the whole file: hits per day, per hour, per Timer0 value, per
// key combination and the distribution of each value column. One series a
// plot, with labelled axes, so nothing depends on colour; the figures
// behind every plot are in its tooltip and in a table under it.
"use strict";

const Plots = (() => {
  let job = null;
  let charts = {};
  let last = null;
  let valueColumn = null;
  const $ = (id) => document.getElementById(id);

  function figuresTable(rows, label) {
    const table = Form.el("table", { class: "figures" });
    table.append(Form.el("thead", {}, Form.el("tr", {}, Form.el("th", { text: label }), Form.el("th", { text: "lines" }))));
    const body = Form.el("tbody");
    for (const [k, n] of rows) body.append(Form.el("tr", {}, Form.el("td", { text: String(k) }), Form.el("td", { class: "n", text: Number(n).toLocaleString("en") })));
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
      box.append(Form.el("details", {}, Form.el("summary", { text: "Figures" })));
      $("plots").append(box);
      charts[key] = new Chart(canvas.getContext("2d"), {
        type: "bar",
        data: { labels: [], datasets: [{ label: "lines", data: [], backgroundColor: "#0a5bd3", borderColor: "#06306f", borderWidth: 1 }] },
        options: {
          animation: false, responsive: true, maintainAspectRatio: false,
          plugins: { legend: { display: false }, tooltip: { callbacks: { label: (c) => `${Number(c.raw).toLocaleString("en")} lines` } } },
          scales: { x: { title: { display: true, text: xLabel } }, y: { beginAtZero: true, title: { display: true, text: "lines" } } },
        },
      });
    }
    box.querySelector("h4").textContent = title;
    const chart = charts[key];
    chart.options.scales.x.title.text = xLabel;
    chart.data.labels = rows.map((r) => String(r[0]));
    chart.data.datasets[0].data = rows.map((r) => r[1]);
    chart.update();
    const details = box.querySelector("details");
    const open = details.open;
    details.replaceChildren(Form.el("summary", { text: "Figures" }), figuresTable(rows, xLabel));
    details.open = open;
  }

  function draw() {
    if (!last) return;
    const p = last;
    plotBox("day", "Lines per day", "day", p.perDay);
    plotBox("hour", "Lines per hour of the day", "hour", p.perHour.map((n, h) => [h, n]));
    plotBox("timer0", "Lines per Timer0 value", "Timer0", p.perTimer0);
    if (p.perKeys.length) plotBox("keys", "Lines per key combination", "keys", p.perKeys);
    Results.setKeyChoices(p.perKeys);
    if (p.values.length) {
      let select = $("plot-value-column");
      if (!select) {
        select = Form.el("select", { id: "plot-value-column", "aria-label": "value column" });
        select.addEventListener("change", () => { valueColumn = Number(select.value); draw(); });
        plotBox("values", "Distribution", "value", [], Form.el("label", { text: "Column " }, select));
      }
      const lang = $("lang").value;
      const chosen = valueColumn !== null && p.values.some((v) => v.column === valueColumn) ? valueColumn : p.values[0].column;
      select.replaceChildren(...p.values.map((v) => Form.el("option", { value: String(v.column), text: lang === "en" ? v.en : v.ja })));
      select.value = String(chosen);
      const v = p.values.find((x) => x.column === chosen);
      const rows = v.counts.slice();
      if (v.kind === "number") rows.sort((a, b) => (a[0] === "other") - (b[0] === "other") || Number(a[0]) - Number(b[0]));
      const name = lang === "en" ? v.en : v.ja;
      plotBox("values", `Distribution of ${name}`, name, rows);
    }
  }

  async function load() {
    if (!job) return;
    const id = job.id;
    const r = await Form.api(`/api/jobs/${id}/plots?lang=${$("lang").value}`);
    if (!job || job.id !== id || r.status !== 200) return;
    last = r.body;
    draw();
  }

  function show(j) {
    job = j;
    for (const c of Object.values(charts)) c.destroy();
    charts = {};
    last = null;
    valueColumn = null;
    $("plots").replaceChildren();
    load();
  }

  return { show, load };
})();
