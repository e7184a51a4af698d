#include "tests/support/LabelRequest.h"

LabelRequest::Json LabelRequest::json() const
{
    Json block;
    block["uiObjCode"] = "items";
    block["uiObjName"] = "Items";
    block["isMaster"] = "true";
    block["fieldList"] = Json::array(
        {Json{{"fieldName", "NAME"}, {"fieldDes", "Name"}, {"dataType", "1"}, {"dataWidth", "50"}},
         Json{{"fieldName", "PRICE"},
              {"fieldDes", "Price"},
              {"dataType", "0"},
              {"dataWidth", "10"}}});
    block["forPrint"] = Json::array({Json{{"NAME", itemName}, {"PRICE", itemPrice}}});
    Json r;
    r["labelId"] = labelId;
    r["version"] = version;
    r["token"] = token;
    r["mode"] = mode;
    r["host"] = host;
    r["printData"] = Json::array({block});
    r["variables"] =
        Json::array({Json{{"CateGory", "Shop"}, {"Name", shopVariable}, {"Value", shopValue}}});
    return r;
}
