#include "Cli.h"

int main(int argc, char* argv[])
{
    return zentrix::cli::run(argc, argv);
}
