// The request form: built for each mode from the server's table of fields,
// filled from the mode's example, written out as TOML and checked by the
// server as the user types.
"use strict";

const Form = (() => {
  let table = null;          // {modes, sections, fields} from /api/fields
  let examples = [];         // [{mode, toml}]
  let checkTimer = null;
  let checkSerial = 0;
  let lastCheck = null;
  const form = () => document.getElementById("request-form");

  async function api(path, options) {
    const res = await Auth.call(path, options);
    const text = await res.text();
    let body = null;
    try { body = JSON.parse(text); } catch (e) { body = { error: text }; }
    return { status: res.status, body };
  }

  function postJson(path, value) {
    return api(path, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(value) });
  }

  const hexTypes = new Set(["hex integer", "hex range", "32-bit word", "word array"]);
  const toHex = (n) => "0x" + (Number(n) >>> 0).toString(16).toUpperCase();

  function field(path) { return table.fields.find((f) => f.path === path); }

  // A readWhen condition: `a.b = x`, `a.b = "x" or "y"`, `a.b other than "none"`, `... in mode m`.
  function conditionHolds(text, mode) {
    if (!text) return true;
    const m = /^([\w.-]+) (=|other than) (.+?)(?: in mode (\S+))?$/.exec(text);
    if (!m) return true;
    if (m[4] && m[4] !== mode) return true;
    const wanted = m[3].split(" or ").map((w) => w.trim().replace(/^"|"$/g, ""));
    const current = String(readField(field(m[1])));
    const hit = wanted.includes(current);
    return m[2] === "=" ? hit : !hit;
  }

  function el(tag, attrs, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === "class") e.className = v; else if (k === "text") e.textContent = v; else e.setAttribute(k, v);
    }
    for (const c of children) if (c) e.append(c);
    return e;
  }

  function idOf(f, suffix) { return "f-" + f.path.replace(/[^\w]/g, "_") + (suffix === undefined ? "" : "-" + suffix); }

  function numberInput(f, id, label) {
    const hex = hexTypes.has(f.type);
    const input = el("input", { type: "text", id, inputmode: hex ? "text" : "numeric", "aria-label": label || f.path });
    if (hex) input.classList.add("hex");
    return input;
  }

  function choiceOptions(f) {
    const options = f.words.map((w) => ({ value: w, label: w }));
    if (f.names) for (const n of f.names) options.push({ value: String(n.number), label: `${n.number} ${n.japanese} (${n.english})` });
    else if (f.type === "integer or word") for (let i = f.lowest; i <= f.highest; i++) options.push({ value: String(i), label: String(i) });
    return options;
  }

  function control(f) {
    const id = idOf(f);
    switch (f.type) {
      case "date": return el("input", { type: "date", id, min: "2000-01-01", max: "2099-12-31" });
      case "bool": return el("input", { type: "checkbox", id });
      case "choice":
      case "nature":
      case "type":
      case "integer or word": {
        const s = el("select", { id });
        if (!f.required && f.default === null && f.type !== "choice") s.append(el("option", { value: "", text: "—" }));
        for (const o of choiceOptions(f)) s.append(el("option", { value: o.value, text: o.label }));
        return s;
      }
      case "range":
      case "hex range":
        return el("span", { class: "pair", id }, numberInput(f, id + "-0", f.path + " first"), el("span", { text: "to" }),
                  numberInput(f, id + "-1", f.path + " last"));
      case "key list": {
        const box = el("span", { class: "toggles", id, role: "group", "aria-label": f.path });
        for (const k of f.keys) box.append(el("label", {}, el("input", { type: "checkbox", value: k }), el("span", { text: k })));
        return box;
      }
      case "integer array":
      case "word array": {
        const box = el("span", { class: "pair array", id });
        for (let i = 0; i < f.count; i++) box.append(numberInput(f, id + "-" + i, f.path + " " + (i + 1)));
        return box;
      }
      case "integer list": {
        if (f.highest - f.lowest < 8) {
          const box = el("span", { class: "toggles", id, role: "group", "aria-label": f.path });
          for (let i = f.lowest; i <= f.highest; i++)
            box.append(el("label", {}, el("input", { type: "checkbox", value: String(i) }), el("span", { text: String(i) })));
          return box;
        }
        return el("input", { type: "text", id, placeholder: "e.g. 7, 21, 40", "aria-label": f.path });
      }
      default: return numberInput(f, id);
    }
  }

  function fieldRow(f) {
    const row = el("div", { class: "field", "data-path": f.path });
    const c = control(f);
    const isGroup = c.tagName === "SPAN";
    row.append(isGroup ? el("span", { class: "name", text: f.name }) : el("label", { for: c.id, text: f.name }), c);
    const unit = f.unit ? ` (${f.unit})` : "";
    // The table's help is written for Markdown: its code marks are dropped here.
    const help = `${f.help}${unit}; ${f.range || ""}${f.readWhen ? "; read when " + f.readWhen : ""}`.replace(/`/g, "");
    row.append(el("span", { class: "help", text: help }));
    row.append(el("span", { class: "error", id: idOf(f, "error"), role: "alert" }));
    return row;
  }

  function build(mode) {
    const m = table.modes.find((x) => x.name === mode);
    const f = form();
    f.replaceChildren();
    for (const sectionName of m.sections) {
      const section = table.sections.find((s) => s.name === sectionName);
      const box = el("fieldset", { "data-section": sectionName }, el("legend", { text: `[${sectionName}] ${section.title}` }));
      for (const fd of table.fields.filter((x) => x.section === sectionName)) box.append(fieldRow(fd));
      f.append(box);
    }
    fill(m.example);
  }

  function modeFields() {
    const mode = currentMode();
    const m = table.modes.find((x) => x.name === mode);
    return table.fields.filter((f) => f.section !== "" && m.sections.includes(f.section));
  }

  // Sets a field from a value as TOML (or the field table) has it.
  function writeField(f, v) {
    const id = idOf(f);
    const e = document.getElementById(id);
    if (!e) return;
    const asText = (x) => (x === null || x === undefined ? "" : hexTypes.has(f.type) && typeof x === "number" ? toHex(x) : String(x));
    switch (f.type) {
      case "date": e.value = v || ""; break;
      case "bool": e.checked = v === true; break;
      case "choice":
      case "integer or word": e.value = v === null || v === undefined ? (e.options[0] ? e.options[0].value : "") : String(v); break;
      case "nature":
      case "type": {
        let value = v === null || v === undefined ? (f.words[0] || "") : String(v);
        if (f.names) for (const n of f.names) if (v === n.japanese || v === n.english) value = String(n.number);
        e.value = value;
        break;
      }
      case "range":
      case "hex range": {
        const pair = Array.isArray(v) ? v : v === null || v === undefined ? [null, null] : [v, v];
        document.getElementById(id + "-0").value = asText(pair[0]);
        document.getElementById(id + "-1").value = asText(pair.length > 1 ? pair[1] : pair[0]);
        break;
      }
      case "key list":
      case "integer list":
        if (e.tagName === "INPUT") { e.value = Array.isArray(v) ? v.join(", ") : ""; break; }
        for (const box of e.querySelectorAll("input")) box.checked = Array.isArray(v) && v.map(String).includes(box.value);
        break;
      case "integer array":
      case "word array":
        for (let i = 0; i < f.count; i++) document.getElementById(id + "-" + i).value = Array.isArray(v) ? asText(v[i]) : "";
        break;
      default: e.value = asText(v);
    }
  }

  // The value of a field as TOML text; "" when the field is left out.
  function readToml(f) {
    const id = idOf(f);
    const e = document.getElementById(id);
    const num = (text) => {
      const t = text.trim();
      if (t === "") return "";
      if (hexTypes.has(f.type) && /^[0-9a-fA-F]+$/.test(t) && !/^\d+$/.test(t)) return "0x" + t;
      return t;
    };
    switch (f.type) {
      case "date": return e.value;
      case "bool": return e.checked ? "true" : "false";
      case "choice": return e.value === "" ? "" : JSON.stringify(e.value);
      case "nature":
      case "type":
      case "integer or word":
        if (e.value === "") return "";
        return /^-?\d+$/.test(e.value) ? e.value : JSON.stringify(e.value);
      case "range":
      case "hex range": {
        const a = num(document.getElementById(id + "-0").value), b = num(document.getElementById(id + "-1").value);
        if (a === "" && b === "") return "";
        return `[${a || b}, ${b || a}]`;
      }
      case "key list": {
        const on = [...e.querySelectorAll("input:checked")].map((x) => JSON.stringify(x.value));
        return on.length ? `[${on.join(", ")}]` : "";
      }
      case "integer list": {
        if (e.tagName === "INPUT") {
          const parts = e.value.split(/[\s,]+/).filter((x) => x !== "");
          return parts.length ? `[${parts.join(", ")}]` : "";
        }
        const on = [...e.querySelectorAll("input:checked")].map((x) => x.value);
        return `[${on.join(", ")}]`;
      }
      case "integer array":
      case "word array": {
        const parts = [];
        for (let i = 0; i < f.count; i++) parts.push(num(document.getElementById(id + "-" + i).value));
        return parts.every((p) => p === "") ? "" : `[${parts.map((p) => p || "0").join(", ")}]`;
      }
      default: return num(e.value);
    }
  }

  // The value of a field as a condition compares it.
  function readField(f) {
    if (!f) return "";
    if (f.type === "bool") return document.getElementById(idOf(f)).checked ? "true" : "false";
    const t = readToml(f);
    return t.replace(/^"|"$/g, "");
  }

  function fill(values) {
    for (const f of modeFields()) {
      const section = values[f.section] || {};
      writeField(f, f.name in section ? section[f.name] : f.default);
    }
    refreshIdle();
  }

  function currentMode() { return document.getElementById("mode").value; }

  // Fields whose condition does not hold are greyed out and left out of the TOML.
  function refreshIdle() {
    const mode = currentMode();
    for (const f of modeFields()) {
      const row = form().querySelector(`[data-path="${CSS.escape(f.path)}"]`);
      const section = table.sections.find((s) => s.name === f.section);
      const on = conditionHolds(f.readWhen, mode) && conditionHolds(section.readWhen, mode);
      if (row) row.classList.toggle("idle", !on);
    }
  }

  function toToml() {
    const mode = currentMode();
    const lines = [`mode = ${JSON.stringify(mode)}`];
    let section = null;
    for (const f of modeFields()) {
      const s = table.sections.find((x) => x.name === f.section);
      if (!conditionHolds(f.readWhen, mode) || !conditionHolds(s.readWhen, mode)) continue;
      const value = readToml(f);
      if (value === "") continue;
      if (section !== f.section) {
        lines.push("", `[${f.section}]`);
        section = f.section;
      }
      lines.push(`${f.name} = ${value}`);
    }
    return lines.join("\n") + "\n";
  }

  function showCheck(result) {
    lastCheck = result;
    for (const e of form().querySelectorAll(".error")) e.textContent = "";
    for (const e of form().querySelectorAll(".field.bad")) e.classList.remove("bad");
    const message = document.getElementById("check-message");
    const estimate = document.getElementById("estimate");
    if (!result.ok) {
      estimate.hidden = true;
      const row = result.field && (form().querySelector(`[data-path="${CSS.escape(result.field)}"]`) ||
                                   form().querySelector(`[data-section="${CSS.escape(result.field)}"]`));
      const target = row && row.querySelector(".error");
      if (target) { target.textContent = result.message; row.classList.add("bad"); }
      message.textContent = target ? "The request has a mistake: see the field marked ✖." : result.message || result.error;
      message.className = "message bad";
      document.getElementById("start").disabled = true;
      return;
    }
    const e = result.estimate, s = result.size;
    const over = result.over.length > 0;
    message.textContent = over ? "Over the limits: " + result.over.join("; ") : "The request is good; within the limits (" + result.limits.text + ").";
    message.className = over ? "message bad" : "message ok";
    const rows = [["estimate", e.text], ["seeds", Number(s.seeds).toLocaleString("en")], ["work units", Number(s.units).toLocaleString("en")],
                  ["days", s.days], ["seconds a day", s.secondsPerDay], ["key combinations", s.keyCombinations], ["Timer0 values", s.timer0Values]];
    estimate.tBodies[0].replaceChildren(...rows.map(([k, v]) => el("tr", {}, el("th", { text: k }), el("td", { text: String(v) }))));
    estimate.hidden = false;
    document.getElementById("start").disabled = false;
  }

  async function check() {
    const serial = ++checkSerial;
    document.getElementById("check-message").textContent = "Checking…";
    document.getElementById("check-message").className = "message";
    const r = await postJson("/api/check", { toml: toToml() });
    if (serial === checkSerial) showCheck(r.body);
  }

  function scheduleCheck() {
    refreshIdle();
    clearTimeout(checkTimer);
    checkTimer = setTimeout(check, 400);
  }

  function downloadToml() {
    const blob = new Blob([toToml()], { type: "application/toml" });
    const a = el("a", { href: URL.createObjectURL(blob), download: currentMode() + ".toml" });
    document.body.append(a);
    a.click();
    a.remove();
  }

  async function importToml(text) {
    const r = await postJson("/api/parse", { toml: text });
    const message = document.getElementById("import-message");
    if (r.status !== 200) {
      message.textContent = "Cannot read that TOML: " + r.body.error;
      message.className = "message bad";
      return;
    }
    const mode = r.body.mode || "iv";
    if (!table.modes.some((m) => m.name === mode)) {
      message.textContent = `Unknown mode "${mode}"`;
      message.className = "message bad";
      return;
    }
    document.getElementById("mode").value = mode;
    build(mode);
    // Values not given take their defaults, as the reader would.
    fill(r.body);
    message.textContent = "Imported.";
    message.className = "message ok";
    check();
  }

  async function start() {
    const force = document.getElementById("force").checked;
    const r = await postJson("/api/jobs", { toml: toToml(), force });
    if (r.status === 201) {
      document.getElementById("check-message").textContent = "Started job " + r.body.id + ".";
      document.getElementById("check-message").className = "message ok";
      return r.body.id;
    }
    if (r.body && r.body.ok !== undefined) showCheck(r.body);
    if (r.body && r.body.ok && r.body.over.length) {
      document.getElementById("check-message").textContent += " Tick “start even when over the limits” to run it anyway.";
    } else if (r.body && r.body.error) {
      document.getElementById("check-message").textContent = r.body.error;
      document.getElementById("check-message").className = "message bad";
    }
    return null;
  }

  async function init(onStarted) {
    table = (await api("/api/fields")).body;
    examples = (await api("/api/examples")).body;
    const modeSelect = document.getElementById("mode");
    for (const m of table.modes) modeSelect.append(el("option", { value: m.name, text: m.name }));
    const exampleSelect = document.getElementById("example");
    for (const e of examples) exampleSelect.append(el("option", { value: e.mode, text: e.mode }));
    modeSelect.addEventListener("change", () => {
      build(currentMode());
      if (examples.some((e) => e.mode === currentMode())) exampleSelect.value = currentMode();
      check();
    });
    // Any example, the extra shapes too, read as an imported request.
    document.getElementById("load-example").addEventListener("click", () => {
      const e = examples.find((x) => x.mode === exampleSelect.value);
      if (e) importToml(e.toml);
    });
    form().addEventListener("input", scheduleCheck);
    form().addEventListener("change", scheduleCheck);
    document.getElementById("download-toml").addEventListener("click", downloadToml);
    document.getElementById("import-file").addEventListener("change", async (ev) => {
      const file = ev.target.files[0];
      if (file) importToml(await file.text());
      ev.target.value = "";
    });
    document.getElementById("paste-toggle").addEventListener("click", () => {
      const box = document.getElementById("paste-box");
      box.hidden = !box.hidden;
    });
    document.getElementById("paste-import").addEventListener("click", () => importToml(document.getElementById("paste-text").value));
    document.getElementById("start").addEventListener("click", async () => {
      const id = await start();
      if (id) onStarted(id);
    });
    build(table.modes[0].name);
    check();
  }

  return { init, api, postJson, el, toToml, lastCheck: () => lastCheck };
})();
