// Writes the window's table (layout.h) as JSON to the file named by its one argument.
#include "app/common/layout.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: layout_json FILE\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << layout::json();
    out.close();
    return out ? 0 : 1;
}
