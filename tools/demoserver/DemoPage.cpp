#include "tools/demoserver/DemoPage.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// A JSON text is a JavaScript literal; "<" escaped so no text can close the script element.
std::string scriptLiteral(const Json& value)
{
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at))
        text.replace(at, 1, "\\u003c");
    return text;
}

} // namespace

std::string DemoPage::Html(const QString& token, int dockPort,
                           const QList<LabelStore::Entry>& labels)
{
    Json list = Json::array();
    for (const LabelStore::Entry& entry : labels) {
        Json sample = Json::parse(entry.sample.toStdString(), nullptr, false);
        if (sample.is_discarded() || !sample.is_object())
            sample = Json::object();
        list.push_back({{"id", entry.labelId.toStdString()},
                        {"description", entry.description.toStdString()},
                        {"sample", sample}});
    }
    const Json config{{"token", token.toStdString()},
                      {"dock", "http://127.0.0.1:" + std::to_string(dockPort)},
                      {"labels", list}};

    return R"(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Ferrovane 演示业务系统</title>
<style>
body{font-family:sans-serif;margin:1.5em 2em;color:#222;max-width:60em}
h1{font-size:1.4em;color:#1f4e8c}h2{font-size:1.1em;margin-top:1.2em}
table{border-collapse:collapse;margin:.5em 0 1em}
td,th{border-bottom:1px solid #ddd;padding:.35em .6em;text-align:left;vertical-align:middle}
td.id{font-family:monospace;white-space:nowrap}td.actions{white-space:nowrap}
button{font:inherit;margin-right:.4em}
textarea{width:100%;box-sizing:border-box;font-family:monospace;font-size:.85em}
#words{font-weight:bold;padding:.5em .8em;background:#f4f4f4}
#words.ok{color:#2a7a2a;background:#eef8ee}#words.failed{color:#b00020;background:#fdeeee}
pre{background:#f4f4f4;padding:.6em;white-space:pre-wrap;word-break:break-all}
pre:empty{display:none}
</style></head><body>
<h1>Ferrovane 演示业务系统</h1>
<p>本页扮演业务系统的网页：点按钮后，它把标签请求发给本机的扩展坞（Ferrovane）。
  打印（mode "0"）直接送往打印机；预览（mode "1"）打开预览窗口；设计（mode "2"）打开设计器，保存后标签格式回到本服务器。
  预览和设计窗口关闭后扩展坞才应答。</p>
<div id="app">需要启用 JavaScript。</div>
<script>
const demo = )" +
           scriptLiteral(config) + R"(;
</script>
<script src="/demo.js"></script>
</body></html>
)";
}

std::string DemoPage::Script()
{
    return R"JS("use strict";
// Builds the demo page into #app from the configuration "demo": {token, dock, labels, server}.
// "server" (the business server's origin) defaults to the page's own origin.
(function () {
  const modes = [["0", "打印"], ["1", "预览"], ["2", "设计"]];
  const server = demo.server || location.origin;
  const app = document.getElementById("app");

  function element(tag, text, attributes) {
    const node = document.createElement(tag);
    if (text !== undefined)
      node.textContent = text;
    for (const name in attributes || {})
      node.setAttribute(name, attributes[name]);
    return node;
  }

  // The request a business page sends: the label, the mode, the signed-in user's token,
  // where the dock finds the business server, then the label's data and variables.
  function labelRequest(label, mode) {
    const request = {labelId: label.id, mode: mode, version: "1", token: demo.token,
                     host: server + "/update/demo", printSet: {url: server}};
    const sample = label.sample || {};
    request.printData = sample.printData || [];
    request.variables = sample.variables || [];
    return request;
  }

  // What the dock's answer means for the person at the page.
  function describe(httpStatus, text) {
    let answer = null;
    try { answer = JSON.parse(text); } catch (e) { answer = null; }
    if (answer && typeof answer === "object" && "status" in answer) {
      const message = answer.message === undefined || answer.message === null
                        ? "" : String(answer.message);
      if (String(answer.status) === "200")
        return {ok: true, words: "成功：" + message};
      return {ok: false, words: "失败：" + message};
    }
    if (answer && typeof answer === "object" && "isSucceed" in answer)
      return {ok: String(answer.isSucceed) === "true",
              words: (String(answer.isSucceed) === "true" ? "成功：" : "失败：") +
                     String(answer.returnMessage || "")};
    if (httpStatus === 403)
      return {ok: false, words: "失败：扩展坞拒绝了本页的请求。" + text};
    return {ok: false, words: "失败：扩展坞的应答无法识别（HTTP " + httpStatus + "）。"};
  }

  const table = element("table");
  const head = element("tr");
  for (const title of ["标签（labelId）", "说明", "操作"])
    head.appendChild(element("th", title));
  table.appendChild(head);
  const requestBox = element("textarea", undefined, {id: "request", rows: "14", readonly: ""});
  const copyButton = element("button", "复制请求", {id: "copy", type: "button"});
  const copied = element("span", "", {id: "copied"});
  // The dock's start page takes the same request in its test box.
  const startPage = element("a", "在扩展坞首页中打开此请求", {id: "startpage", target: "_blank"});
  const words = element("div", "（尚未发送）", {id: "words"});
  const raw = element("pre", "", {id: "raw"});

  function show(request) {
    // The default text, not .value: a read-only box shows it, and it stays in the page source.
    requestBox.textContent = JSON.stringify(request, null, 2);
    copied.textContent = "";
    startPage.href = demo.dock + "/index.html#route=/lblprint&data=" +
                     encodeURIComponent(requestBox.textContent);
  }

  function send(label, mode) {
    const request = labelRequest(label, mode);
    show(request);
    words.className = "";
    words.textContent = mode === "0" ? "等待扩展坞……"
                                     : "等待扩展坞……窗口关闭后才有应答。";
    raw.textContent = "";
    return fetch(demo.dock + "/lblprint", {
      method: "POST",
      headers: {"Content-Type": "application/x-www-form-urlencoded"},
      body: "data=" + encodeURIComponent(JSON.stringify(request))})
      .then(response => response.text().then(text => {
        const meaning = describe(response.status, text);
        words.className = meaning.ok ? "ok" : "failed";
        words.textContent = meaning.words;
        raw.textContent = "HTTP " + response.status + "\n" + text;
      }))
      .catch(() => {
        words.className = "failed";
        words.textContent = "扩展坞没有运行：" + demo.dock +
          " 没有应答。请先启动 Ferrovane（./run.sh），或查看 Ferrovane.ini 中 [LocalServer] PrintPort 的端口。";
      });
  }

  for (const label of demo.labels) {
    const row = element("tr");
    row.appendChild(element("td", label.id, {class: "id"}));
    row.appendChild(element("td", label.description));
    const actions = element("td", undefined, {class: "actions"});
    for (const [mode, title] of modes) {
      const button = element("button", title, {type: "button", "data-label": label.id,
                                               "data-mode": mode});
      button.addEventListener("click", () => send(label, mode));
      actions.appendChild(button);
    }
    row.appendChild(actions);
    table.appendChild(row);
  }

  copyButton.addEventListener("click", () => {
    const done = () => { copied.textContent = " 已复制"; };
    const fallback = () => {
      requestBox.select();
      document.execCommand("copy");
      done();
    };
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText(requestBox.value).then(done, fallback);
    else
      fallback();
  });

  app.textContent = "";
  app.appendChild(table);
  const requestTitle = element("h2", "请求（按钮把它作为表单字段 data POST 到 " + demo.dock +
                                     "/lblprint）");
  app.appendChild(requestTitle);
  app.appendChild(requestBox);
  const copyRow = element("p");
  copyRow.appendChild(copyButton);
  copyRow.appendChild(copied);
  copyRow.appendChild(document.createTextNode("　"));
  copyRow.appendChild(startPage);
  app.appendChild(copyRow);
  app.appendChild(element("h2", "应答"));
  app.appendChild(words);
  app.appendChild(raw);
  if (demo.labels.length > 0)
    show(labelRequest(demo.labels[0], "0"));

  window.demoSend = (labelId, mode) =>
    send(demo.labels.find(label => label.id === labelId), mode);
})();
)JS";
}
