// FmConst: the vocabulary of the form engine (item types, attribute codes, commands, system
// variables, HTML words) as fixed tables, and the types of the item table and of the sum table.
// Only a few tables are looked up by code; the others name the codes that form definitions use.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace output_engine {

// One row of the item table: 20 text columns; row 0 is never an item.
using TArFormRow = std::array<std::string, 20>;
using TArForm = std::vector<TArFormRow>;
// Running totals per item; -1 means the item is not summed.
using TArSum = std::vector<int>;

// Named columns of an item row.
constexpr int FM_REQ = 0;
constexpr int FM_TYPE = 2;
constexpr int FM_OPTION = 3;
constexpr int FM_VALUE = 4;
constexpr int FM_LEN = 5;
constexpr int FM_HAICHI = 10;
constexpr int FM_LINK = 12;
constexpr int FM_HIDE = 13;
constexpr int FM_CONT = 14;
constexpr int FM_NUMBER = 17;
constexpr int FM_COOKIE = 17;  // the text-input writer's name for the same column
// Columns without a name of their own in the definitions' vocabulary.
constexpr int ColItemNo = 1;     // "%3.3d" item number; later the link template
constexpr int ColSize2 = 6;      // second size, field specification or tag list
constexpr int ColAttr = 7;       // attribute code, a decimal text
constexpr int ColRow = 8;        // grid row ("TOP" and "0": above and below the grid)
constexpr int ColCol = 9;        // grid column
constexpr int ColRelated = 11;   // related items, variable reference, "on" for 382
constexpr int ColTable = 16;     // table number 1..15; later the option template
constexpr int ColValueTpl = 18;  // value template kept by the record engine

constexpr int MaxItems = 799;    // an entry holds at most this many items
constexpr int MaxTables = 15;
constexpr int MaxCells = 300;

}  // namespace output_engine
