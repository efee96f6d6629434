#include "Cli.h"

#include "app/ident.h"

#include <iostream>

namespace zentrix::cli {

namespace {

int checkIdent(Context& ctx)
{
    ctx.out << app::correctNumIdent(ctx.arg(0, "NUMER")) << '\n';
    return 0;
}

} // namespace

void addAppCommands(Registry& r)
{
    r["check-ident"] = {"check-ident NUMER            sprawdza numer identyfikacyjny gospodarstwa (0, 1, 2)",
                        checkIdent};
}

} // namespace zentrix::cli
