#include "tools/demoserver/DemoPage.h"

#include <nlohmann/json.hpp>

std::string DemoPage::Html(const QString& token, int dockPort)
{
    // A JSON string is a JavaScript string; "<" escaped so no text can close the script.
    std::string tokenLiteral = nlohmann::json(token.toStdString()).dump();
    for (size_t at = tokenLiteral.find('<'); at != std::string::npos; at = tokenLiteral.find('<'))
        tokenLiteral.replace(at, 1, "\\u003c");

    return R"(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Ferrovane 演示业务系统</title>
<style>body{font-family:sans-serif;margin:2em}button{font-size:1.1em;margin-right:1em}
pre{background:#f4f4f4;padding:1em}</style></head><body>
<h1>Ferrovane 演示业务系统</h1>
<p>示例商品标签（labelId "product-cn"）通过本机扩展坞打印或预览。</p>
<button id="print">打印示例标签</button><button id="preview">预览示例标签</button>
<pre id="answer">扩展坞端口 )" +
           std::to_string(dockPort) + R"(</pre>
<script>
const token = )" +
           tokenLiteral +
           R"(;
const dock = "http://127.0.0.1:)" +
           std::to_string(dockPort) + R"(/lblprint";
function labelRequest(mode) {
  return {labelId: "product-cn", version: "1", token: token, mode: mode,
    host: location.origin + "/update/demo", printSet: {url: location.origin},
    printData: [{uiObjCode: "goods", uiObjName: "Goods", isMaster: "true",
      fieldList: [
        {fieldName: "NAME", fieldDes: "品名", dataType: "1", dataWidth: "60"},
        {fieldName: "SIZE", fieldDes: "规格", dataType: "1", dataWidth: "40"},
        {fieldName: "ORIGIN", fieldDes: "产地", dataType: "1", dataWidth: "40"},
        {fieldName: "PRICE", fieldDes: "价格", dataType: "0", dataWidth: "12"},
        {fieldName: "CODE", fieldDes: "条码", dataType: "1", dataWidth: "20"},
        {fieldName: "TRACE", fieldDes: "追溯码", dataType: "1", dataWidth: "100"}],
      forPrint: [{NAME: "有机大米", SIZE: "5kg/袋", ORIGIN: "黑龙江五常", PRICE: "89.90",
        CODE: "6901234567892", TRACE: "https://example.invalid/t/0001"}]}],
    variables: [{CateGory: "标签", Name: "店铺名称", Value: "铁风超市"}]};
}
function send(mode) {
  const out = document.getElementById("answer");
  out.textContent = "等待扩展坞…";
  fetch(dock, {method: "POST", headers: {"Content-Type": "application/x-www-form-urlencoded"},
      body: "data=" + encodeURIComponent(JSON.stringify(labelRequest(mode)))})
    .then(r => r.text()).then(t => { out.textContent = t; })
    .catch(e => { out.textContent = "扩展坞没有应答：" + e; });
}
document.getElementById("print").onclick = () => send("0");
document.getElementById("preview").onclick = () => send("1");
</script></body></html>
)";
}
