#pragma once

#include "app/common/lengthfield.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The main window as both front ends build it: positions and sizes in pixels at 96 dpi in
// the client area, captions, the Windows program's control ids, the tab order and the
// length field's range. Unit1.ui is checked against it (tests/widgets), and the tests that
// drive a real program read it as JSON (json()).
namespace layout {

struct Box {
    int left, top, width, height;
    bool operator==(const Box&) const = default;
};

enum class Kind { label, edit, button, spinEdit, checkBox };

struct Control {
    std::string_view name;
    Kind kind;
    int id;
    Box box;
    std::string_view caption;        // "" for none
    int tabOrder;                    // -1: no tab stop
    std::string_view accessibleName; // "" where the caption names the control
};

struct MenuItem {
    std::string_view name;
    std::string_view caption;
    int id;
};

inline constexpr std::string_view title = "Tarnwick 2017";
inline constexpr int clientWidth = 723;
inline constexpr int clientHeight = 153;
inline constexpr std::string_view fontName = "Tahoma";
// Character heights: the window's font, which every control but the check box takes.
inline constexpr int fontHeight = 14;
inline constexpr int checkBoxFontHeight = 13;

inline constexpr std::string_view lengthName = "Digits for PW";

// In the order in which the form holds them.
inline constexpr std::array controls{
    Control{
        "Label1", Kind::label, 101, {355, 126, 366, 17}, "Made by the Tarnwick developers", -1, ""},
    Control{"Label2", Kind::label, 102, {15, 48, 80, 17}, lengthName, -1, ""},
    Control{"Edit1", Kind::edit, 103, {89, 14, 624, 25}, "", 0, "Password"},
    Control{"Button1", Kind::button, 104, {120, 48, 181, 31}, "Generate new PW", 1, ""},
    // Its box holds the edit and, at its right, the up and down buttons.
    Control{"SpinEdit1", Kind::spinEdit, 105, {30, 14, 51, 27}, "", 2, lengthName},
    Control{"CheckBox1",
            Kind::checkBox,
            107,
            {120, 86, 521, 17},
            "Include some special characters, #,$,%,&,(,),@,*,?m!,etc.",
            3,
            ""},
};

// The Windows program's up-down control of SpinEdit1: the right-hand part of its box.
inline constexpr int upDownId = 106;
inline constexpr int upDownWidth = 17;

inline constexpr appshell::IntRange lengthRange{2, 100};
inline constexpr int lengthInitial = 8;
inline constexpr int lengthStep = 1;

inline constexpr std::string_view fileMenu = "File";
inline constexpr std::array menuItems{MenuItem{"SavePassword1", "Save Password", 201},
                                      MenuItem{"Exit1", "Exit", 202}};

// The control of this name; a name not in the table does not compile where it is constant.
constexpr const Control& control(std::string_view name) {
    for (const Control& c : controls)
        if (c.name == name)
            return c;
    throw "no control of that name";
}

// The controls that take the focus by Tab, in the order they take it.
std::vector<const Control*> tabStops();

// Everything above as one JSON object, for tests written in other languages.
std::string json();

} // namespace layout
