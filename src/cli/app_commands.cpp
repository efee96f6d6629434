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

namespace {
const Registration reg_check_ident("check-ident", "check-ident NUMER            sprawdza numer identyfikacyjny gospodarstwa (0, 1, 2)", checkIdent);
} // namespace

} // namespace zentrix::cli
