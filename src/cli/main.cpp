#include "Cli.h"

#include <clocale>

int main(int argc, char* argv[])
{
    // The user's locale, as the window runs under it (Qt sets it from LANG): every figure and
    // text is written the same way whatever it is.
    std::setlocale(LC_ALL, "");
    return zentrix::cli::run(argc, argv);
}
