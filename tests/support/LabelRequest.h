#pragma once

#include <nlohmann/json.hpp>

#include <string>

// A label plug-in request as a web page sends it: one master data block "Items" with the
// fields NAME (text) and PRICE (number) holding one record, and one variable of the
// category "Shop".
struct LabelRequest
{
    using Json = nlohmann::ordered_json;

    std::string labelId;
    std::string version;
    std::string token;
    Json mode = "0";
    std::string host;
    Json itemName = "Item";
    Json itemPrice = 100.05;
    std::string shopVariable = "ShopName";
    std::string shopValue;

    Json json() const;
};
