#include "Cli.h"
#include "help.h"

#include "store/upgrade.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <utility>

namespace zentrix::cli {

namespace {

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A sample value for each argument name of the synopses.
const std::map<std::string, std::string> kSamples = {
    {"KLIENT", "1"},      {"ID", "1"},          {"DZIAŁKA", "1"},        {"WIERSZ", "1"},
    {"NAWÓZ", "1"},       {"ID_NAWOZU", "1"},   {"GRUPA", "1"},          {"TYP", "1"},
    {"NUMER", "123456781"}, {"NR", "12/2025"},  {"ROK", "2025"},         {"WOJ", "2"},
    {"POW", "1"},         {"KOD", "2"},        {"TEKST", "KOWALSKI"},   {"NAZWA", "\"KOWALSKI JAN\""},
    {"PLIK", "plik.db"},  {"CSV", "dane.csv"},  {"PDF", "wydruk.pdf"},   {"DIR", "wydruki"},
    {"DATA", "15.03.2025"}, {"TERMIN", "15.03.2025"}, {"DAWKA", "20"},   {"ILOŚĆ", "10"},
    {"WERSJA", "1.8.11"}, {"TABELA", "t_culture"}, {"KLASA", "IVa"},        {"TERYT", "teryt.csv"},
    {"TERC", "terc.csv"}, {"POLE", "pole"},     {"WARTOŚĆ", "1"},        {"POLECENIE", "backup"},
};

// A sample value of an option whose argument name alone says too little.
const std::map<std::string, std::string> kOptionSamples = {
    {"--woj", "2"}, {"--pow", "1"}, {"--gmina", "1"}, {"--p-os", "0"},
};

std::string sampleFor(const std::string& token)
{
    // "a|b" offers a choice: the first one.
    if (const auto bar = token.find('|'); bar != std::string::npos && token.rfind("--", 0) != 0)
        return sampleFor(token.substr(0, bar));
    if (const auto eq = token.find('='); eq != std::string::npos)
        return sampleFor(token.substr(0, eq)) + "=" + sampleFor(token.substr(eq + 1));
    const auto it = kSamples.find(token);
    return it == kSamples.end() ? token : it->second;
}

} // namespace

CommandHelp describe(const std::string& name, const Command& command)
{
    CommandHelp h;
    const auto gap = command.usage.find("  ");
    h.synopsis = trim(command.usage.substr(0, gap));
    h.description = gap == std::string::npos ? std::string() : trim(command.usage.substr(gap));
    if (!command.example.empty()) {
        // An example that sets a variable of the environment first names the program itself.
        h.example = command.example.find("zentrix-cli ") == std::string::npos ? "zentrix-cli " + command.example
                                                                               : command.example;
        return h;
    }
    // The synopsis without its optional parts, each argument name given a sample value.
    std::string example = "zentrix-cli";
    int depth = 0;
    std::istringstream words(h.synopsis);
    std::string word;
    std::string previous;
    while (words >> word) {
        const std::string option = std::exchange(previous, word);
        const bool optional = depth > 0 || word.front() == '[';
        for (char c : word)
            depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (optional || word == "...")
            continue;
        example += ' ';
        if (const auto sample = kOptionSamples.find(option); sample != kOptionSamples.end())
            example += sample->second;
        else
            example += word == name ? word : sampleFor(word);
    }
    h.example = example;
    return h;
}

void printHelp(const std::string& name, const Command& command, std::ostream& os)
{
    const auto h = describe(name, command);
    os << "zentrix-cli [--db PLIK] " << h.synopsis << "\n\n";
    if (!h.description.empty())
        os << h.description << "\n\n";
    if (command.fields) {
        for (const auto& group : command.fields()) {
            os << "Pola (POLE=WARTOŚĆ)" << (group.title.empty() ? "" : ", " + group.title) << ":\n";
            std::size_t width = 0;
            for (const auto& f : group.fields)
                width = std::max(width, f.name.size());
            for (const auto& f : group.fields)
                os << "  " << f.name << std::string(width - f.name.size() + 2, ' ') << f.caption << '\n';
            os << '\n';
        }
    }
    if (!command.flags.empty()) {
        os << "Opcje bez wartości:";
        for (const auto& f : command.flags)
            os << ' ' << f;
        os << "\n\n";
    }
    os << "--db PLIK wskazuje bazę danych; bez niej baza z ZENTRIX_DB, z Data/db.db obok programu albo "
          "z folderu danych użytkownika.\n\n";
    os << "Przykład:\n  " << h.example << '\n';
}

namespace {

// Text in a man page: backslashes and hyphens escaped, no line read as a request.
std::string roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

} // namespace

void printManPage(const Registry& registry, std::ostream& os)
{
    os << ".TH ZENTRIX\\-CLI 1 \"\" \"Zentrix " << store::kCurrentVersion << "\" \"Polecenia użytkownika\"\n"
       << ".SH NAZWA\n"
       << "zentrix\\-cli \\- plan nawozowy i rejestr nawożenia azotem z wiersza poleceń\n"
       << ".SH SKŁADNIA\n"
       << ".B zentrix\\-cli\n"
       << "[\\fB\\-\\-db\\fR \\fIPLIK\\fR] \\fIPOLECENIE\\fR [\\fIARGUMENTY\\fR]\n"
       << ".br\n"
       << ".B zentrix\\-cli help\n"
       << "\\fIPOLECENIE\\fR\n"
       << ".SH OPIS\n"
       << "Wykonuje te same operacje co okno programu Zentrix, bez okna: jedno polecenie na jedną "
          "operację użytkownika. Kod wyjścia 0 oznacza powodzenie; błąd wypisuje komunikat na "
          "standardowe wyjście błędów i kończy się kodem różnym od zera.\n"
       << ".SH POLECENIA\n";
    for (const auto& [name, command] : registry) {
        const auto h = describe(name, command);
        os << ".TP\n.B " << roff(h.synopsis) << '\n';
        if (!h.description.empty())
            os << roff(h.description) << '\n';
        if (command.fields)
            for (const auto& group : command.fields()) {
                os << ".br\nPola" << (group.title.empty() ? "" : " (" + roff(group.title) + ")") << ": ";
                for (std::size_t i = 0; i < group.fields.size(); ++i)
                    os << (i ? "; " : "") << "\\fB" << roff(group.fields[i].name) << "\\fR " << roff(group.fields[i].caption);
                os << '\n';
            }
        os << ".br\nPrzykład: \\fB" << roff(h.example) << "\\fR\n";
    }
    os << ".SH BAZA DANYCH\n"
       << "Baza w użyciu to pierwsza z: plik opcji \\fB\\-\\-db\\fR, plik zmiennej \\fBZENTRIX_DB\\fR, "
          "plik \\fIData/db.db\\fR obok programu, a w programie zainstalowanym kopia użytkownika "
          "\\fI$XDG_DATA_HOME/zentrix/Data/db.db\\fR (domyślnie \\fI~/.local/share/zentrix/Data/db.db\\fR), "
          "tworzona przy pierwszym uruchomieniu z bazy dostarczonej z programem. Obok bazy leżą "
          "dziennik \\fIlog.txt\\fR (każde uruchomienie okna programu i każdy błąd; w programie zainstalowanym "
          "\\fI~/.local/share/zentrix/Data/log.txt\\fR) i kopie zapasowe w folderze \\fIkopie/\\fR.\n"
       << ".SH ŚRODOWISKO\n"
       << ".TP\n.B ZENTRIX_DB\nplik bazy danych\n"
       << ".TP\n.B ZENTRIX_DB_KEY\nklucz bazy danych (domyślnie klucz bazy dostarczonej z programem)\n"
       << ".TP\n.B ZENTRIX_PASSWORD\nwłasne hasło bazy danych, gdy jest ustawione; bez tej zmiennej polecenie "
          "pyta o nie w terminalu (bez wyświetlania znaków, trzy próby)\n"
       << ".TP\n.B ZENTRIX_NEW_PASSWORD\nnowe hasło bazy danych dla \\fBpassword\\-set\\fR; bez tej zmiennej "
          "polecenie pyta o nie w terminalu dwa razy\n"
       << ".TP\n.B ZENTRIX_BACKUP_PASSWORD\nhasło kopii dla \\fBrestore\\fR, gdy kopia ma inne hasło niż "
          "baza; bez tej zmiennej polecenie pyta o nie w terminalu\n"
       << ".TP\n.B XDG_DATA_HOME\nfolder danych użytkownika\n"
       << ".SH PLIKI\n"
       << ".TP\n.I /usr/share/zentrix/Data/db.db\nbaza danych dostarczona z programem\n"
       << ".TP\n.I /usr/share/zentrix/reports/\ndefinicje wydruków\n"
       << ".TP\n.I /usr/share/zentrix/guide/\npodręcznik użytkownika (HTML; w oknie programu klawisz F1)\n";
}

namespace {

int help(Context& ctx)
{
    if (ctx.flag("--man")) {
        printManPage(registry(), ctx.out);
        return 0;
    }
    const auto args = ctx.positional();
    if (args.empty()) {
        usage(registry(), ctx.out);
        return 0;
    }
    const auto it = registry().find(args[0]);
    if (it == registry().end())
        throw CliError{"Nieznane polecenie: " + args[0], 64};
    printHelp(it->first, it->second, ctx.out);
    return 0;
}

const Registration regHelp("help",
                           "help [POLECENIE] [--man]     pełny opis polecenia z przykładem (--man: strona "
                           "podręcznika man wszystkich poleceń)",
                           help, {"--man"}, "help backup");

} // namespace

} // namespace zentrix::cli
