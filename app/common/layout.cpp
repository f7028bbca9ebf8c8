/*
 * Turns the constant window table into two derived forms, the focus order and a JSON text. The
 * JSON comes from a small writer whose calls append to one string and return the writer, so that
 * they chain. Nothing checks the nesting: the pieces passed to raw() must supply the keys, commas
 * and outer brackets in the right order.
 */
#include "app/common/layout.h"

#include <algorithm>

namespace layout {

namespace {

// Appends rather than adds strings: GCC 12 takes "literal" + std::string for an
// overlapping copy (its bug 105329).
class Json {
public:
    // Nothing is escaped here, so this is for JSON syntax and numbers only.
    Json& raw(std::string_view s) {
        out_.append(s);
        return *this;
    }
    Json& number(int v) { return raw(std::to_string(v)); }
    // Adds the quotes itself and escapes only the quote and the backslash. Control characters pass
    // through as they are, so the table's strings must hold none for the JSON to be valid.
    Json& text(std::string_view s) {
        out_ += '"';
        for (const char c : s) {
            if (c == '"' || c == '\\')
                out_ += '\\';
            out_ += c;
        }
        out_ += '"';
        return *this;
    }
    Json& box(const Box& b) {
        return raw("[")
            .number(b.left)
            .raw(", ")
            .number(b.top)
            .raw(", ")
            .number(b.width)
            .raw(", ")
            .number(b.height)
            .raw("]");
    }
    // Callable only on an rvalue, because it moves the text out of the writer.
    std::string str() && { return std::move(out_); }

private:
    std::string out_;
};

std::string_view kindName(Kind kind) {
    switch (kind) {
    case Kind::label:
        return "label";
    case Kind::edit:
        return "edit";
    case Kind::button:
        return "button";
    case Kind::spinEdit:
        return "spinedit";
    case Kind::checkBox:
        return "checkbox";
    }
    return "";
}

} // namespace

// The pointers lead into the constant table, so they stay valid for the whole run.
std::vector<const Control*> tabStops() {
    std::vector<const Control*> order;
    for (const Control& c : controls)
        if (c.tabOrder >= 0)
            order.push_back(&c);
    // Sorts by the tabOrder member. The sort is not stable, so the numbers must differ for the
    // order to be fixed.
    std::ranges::sort(order, {}, &Control::tabOrder);
    return order;
}

std::string json() {
    Json j;
    j.raw("{\n  \"title\": ").text(title);
    j.raw(",\n  \"client\": [").number(clientWidth).raw(", ").number(clientHeight).raw("]");
    j.raw(",\n  \"font\": ").text(fontName);
    j.raw(",\n  \"font_height\": ").number(fontHeight);
    j.raw(",\n  \"checkbox_font_height\": ").number(checkBoxFontHeight);
    j.raw(",\n  \"controls\": [");
    for (const Control& c : controls) {
        // The first element is known by its address; the others put the comma before themselves,
        // so none trails.
        j.raw(&c == controls.data() ? "\n    " : ",\n    ");
        j.raw("{\"name\": ").text(c.name).raw(", \"kind\": ").text(kindName(c.kind));
        j.raw(", \"id\": ").number(c.id).raw(", \"box\": ").box(c.box);
        j.raw(", \"caption\": ").text(c.caption).raw(", \"tab_order\": ").number(c.tabOrder);
        j.raw(", \"accessible_name\": ").text(c.accessibleName).raw("}");
    }
    j.raw("\n  ],\n  \"updown\": {\"id\": ").number(upDownId);
    j.raw(", \"width\": ").number(upDownWidth).raw("}");
    j.raw(",\n  \"length\": {\"min\": ").number(lengthRange.min);
    j.raw(", \"max\": ").number(lengthRange.max).raw(", \"initial\": ").number(lengthInitial);
    j.raw(", \"step\": ").number(lengthStep).raw("}");
    j.raw(",\n  \"menu\": {\"caption\": ").text(fileMenu).raw(", \"items\": [");
    for (const MenuItem& item : menuItems) {
        j.raw(&item == menuItems.data() ? "" : ", ");
        j.raw("{\"name\": ").text(item.name).raw(", \"caption\": ").text(item.caption);
        j.raw(", \"id\": ").number(item.id).raw("}");
    }
    j.raw("]}\n}\n");
    return std::move(j).str();
}

} // namespace layout
