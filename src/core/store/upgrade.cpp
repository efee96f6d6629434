/*
 * Brings a data file from the version stored in t_options.prog_ver up through a fixed ladder of
 * steps, then keeps its unit schema, indexes and stored names on any version. updateDataDb reads
 * the version and finds with stepFrom the step whose from list holds it. It takes at most one
 * backup before the first step, then runs that step's groups in order inside one savepoint. Each
 * step's SQL stores a new prog_ver, which the loop reads back to choose the next step; it stops
 * when no step starts from the version, the caller's stopAt is met or the version did not move.
 * The remaining functions build the Polish user-facing messages and list the known versions.
 */
#include "store/upgrade.h"

#include "store/backup.h"

#include "maintenance/teryt_update.h"
#include "store/create.h"
#include "store/embedded_data.h"
#include "store/schema_upkeep.h"
#include "util/dates.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace zentrix::store {

namespace {

// How a failing group is handled.
enum class OnError {
    Log,         // log line, the step goes on with its next group
    Show,        // shown to the user instead of the log, the step goes on
    // The rethrow leaves the step's savepoint uncommitted and reaches the caller of updateDataDb.
    PassOn,      // no handling: the error leaves the ladder
};

// When a step writes its "vers = " line.
enum class VersLine {
    None,         // never
    Always,       // after the step, whether or not its groups failed
    OnSuccess,    // after the step, only when its group succeeded
    // Written before the savepoint opens, so the line is in the log even when the step then fails
    // and is undone.
    BeforeGroup,  // just before its group runs
};

// Where a step's reference rows come from.
using RowSource = std::function<std::string_view(const std::string& file)>;

// One unit of a step. A failure it throws is handled by its onError, and the step's later groups
// still run unless the error is passed on.
struct Group {
    OnError onError;
    std::function<void(Database&, const RowSource&)> run;
};

// A rung of the ladder. to is used only for the vers log line: the next step is chosen from the
// prog_ver the groups actually stored.
struct Step {
    // Every stored version the step starts from. The first step also lists an empty string, which
    // is what readVersion gives when t_options yields no value.
    std::vector<std::string> from;
    std::string to;
    VersLine vers;
    // Run in this order inside one savepoint.
    std::vector<Group> groups;
};

Group sql(std::string script, OnError onError = OnError::Log)
{
    // The script is moved into the lambda, so the group owns its text once the ladder is built;
    // the row source is not used.
    return {onError, [script = std::move(script)](Database& db, const RowSource&) { db.execScript(script); }};
}

std::string setVersion(const std::string& version)
{
    // Sets prog_ver on every row of t_options. The version is spliced into the text and is given
    // only the ladder's fixed version strings.
    return "update t_options set prog_ver = '" + version + "';";
}

// The rows a step inserts that live in the reference data rather than in the code.
void insertLadderRows(Database& db, const RowSource& rows, const char* table, const char* file)
{
    // Fetches the file's text from the row source and hands it to loadReferenceRows for the table.
    // By default the source reads embedded files under reference/ladder/; options.ladderRows can
    // supply others.
    loadReferenceRows(db, table, rows(file));
}

const std::vector<Step>& ladder()
{
    // Built once, on the first call, by an immediately invoked lambda. Function-local static
    // initialisation runs once even with concurrent callers.
    static const std::vector<Step> steps = [] {
        std::vector<Step> s;

        // Four stored versions lead here to 1.5.1, and with VersLine::None no vers line is logged.
        // A failing CREATE TABLE, as on a file that already has t_plita_obornika, is shown to the
        // user and the later groups still run. The last group passes its error on, so a failed
        // version update undoes the whole step.
        s.push_back({{"", "1.11.1.0", "1.11.2.0", "1.5"}, "1.5.1", VersLine::None, {
            sql("CREATE TABLE t_plita_obornika ("
                "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                "chk_1 INTEGER, chk_2 INTEGER, chk_3 INTEGER, chk_4 INTEGER, chk_5 INTEGER, "
                "chk_6 INTEGER, chk_7 INTEGER, chk_8 INTEGER, chk_9 INTEGER, chk_10 INTEGER, "
                "G1 REAL, G2 REAL, G3 REAL, H1 REAL, H2 REAL, H3 REAL, U1 REAL, U2 REAL, U3 REAL, W REAL, "
                "T_1 TEXT, T_2 TEXT, T_3 TEXT, T_4 TEXT, T_5 TEXT, "
                "id_info INTEGER, id_year INTEGER, "
                "R_1 REAL, R_2 REAL, R_3 REAL, R_4 REAL, R_5 REAL, "
                "X1_1 REAL DEFAULT 0.00, X1_2 REAL DEFAULT 0.00, X1_3 REAL DEFAULT 0.00, "
                "X1_4 REAL DEFAULT 0.00, X1_5 REAL DEFAULT 0.00, X1_6 REAL DEFAULT 0.00, "
                "X1_7 REAL DEFAULT 0.00, X1_8 REAL DEFAULT 0.00, X1_9 REAL DEFAULT 0.00, "
                "X1_10 REAL DEFAULT 0.00, X1_11 REAL DEFAULT 0.00, X1_12 REAL DEFAULT 0.00, "
                "X1_13 REAL DEFAULT 0.00, X1_14 REAL DEFAULT 0.00, X1_15 REAL DEFAULT 0.00);"
                // Opening the storage-sizing dataset.
                "SELECT * FROM t_plita_obornika WHERE 0;",
                OnError::Show),
            sql("alter table t_type_animal add coef_plita_calc REAL default 1;"),
            sql("update t_type_animal set coef_plita_calc = 1.1 where id = 3;"
                "update t_type_animal set coef_plita_calc = 1.2 where id in (4, 104);" +
                    setVersion("1.5.1"),
                OnError::PassOn),
        }});

        // Every group here is logged and skipped on failure except the catalogue refill, which
        // passes its error on. A failed delete or load therefore undoes the whole step rather than
        // leaving the catalogue emptied.
        s.push_back({{"1.5.1"}, "1.6", VersLine::Always, {
            sql("alter table t_list_natural_sprav add Ca REAL default 0;"
                "alter table t_list_natural_sprav add El_1 REAL default 0;"
                "alter table t_list_natural_sprav add El_2 REAL default 0;"
                "alter table t_list_natural_sprav add El_3 REAL default 0;"),
            {OnError::PassOn, [](Database& db, const RowSource& rows) {
                 // Cleared first so the loaded rows replace the catalogue instead of adding to it.
                 db.execScript("delete from t_list_natural_sprav;");
                 insertLadderRows(db, rows, "t_list_natural_sprav", "natural_catalogue_1_6.csv");
             }},
            sql("alter table t_list_natural add col_CaO REAL default 0;"),
            sql("alter table t_list_mineral_nitr_fert add CaO REAL default 0;"),
            sql("alter table t_list_mineral_sprav add CaO REAL default 0;"),
            sql("update t_list_mineral_sprav set CaO = 3.6 where id between 23 and 26;"
                "update t_list_mineral_sprav set CaO = 3.5 where id = 27;"
                "update t_list_mineral_sprav set CaO = 0.2 where id = 28;"
                "update t_list_mineral_sprav set CaO = 6 where id in (29, 30);"
                "update t_list_mineral_sprav set CaO = 2 where id = 53;"
                "update t_list_mineral_sprav set CaO = 4 where id in (54, 55);"
                "update t_list_mineral_sprav set CaO = 30 where id = 64;"
                "update t_list_mineral_sprav set CaO = 50 where id = 65;"
                "update t_list_mineral_sprav set CaO = 90 where id = 66;"),
            sql("update t_nitr_fert_by_time set term_autumn_G_P_Od = 0.65, "
                "term_spring_G_P_Od = 0.75 where id = 6;"),
            sql(setVersion("1.6")),
        }});

        // A single group: the version statement is appended after all the name, unit and group
        // changes of t_type_animal and t_group_animal.
        s.push_back({{"1.6"}, "1.6.1", VersLine::Always, {
            sql("update t_type_animal set name = 'Warchlaki', coef_DJP = 0.04 where id = 18;"
                "update t_type_animal set name = 'Tuczniki, loszki i knurki hodowlane' where id = 19;"
                "update t_type_animal set name = 'Prosięta', coef_DJP = 0.01 where id = 17;"
                "update t_type_animal set name = 'Kurczęta brojlery' where id = 42;"
                "update t_type_animal set name = 'Szynszyle samce' where id = 67;"
                "update t_type_animal set name = 'Szynszyle samice' where id = 68;"
                "update t_type_animal set coef_DJP = 0.044 where id = 45;"
                "update t_type_animal set name = 'Koźlęta od 3,5 mies. do 1,5 roku' where id = 13;"
                "update t_type_animal set name = 'Lamy samice pow. 1 roku' where id = 123;"
                "update t_type_animal set name = 'Lamy samce pow. 1 roku' where id = 124;"
                "update t_type_animal set name = 'Lamy młode od 1/2 roku do 1 roku' where id = 125;"
                "update t_type_animal set name = 'Lamy cielęta/cria do 1/2 roku' where id = 126;"
                "update t_type_animal set name = 'Alpaki samice pow. 1 roku' where id = 127;"
                "update t_type_animal set name = 'Alpaki samce pow. 1 roku' where id = 128;"
                "update t_type_animal set name = 'Alpaki młode od 1/2 roku do 1 roku' where id = 129;"
                "update t_type_animal set name = 'Alpaki cielęta/cria do 1/2 roku' where id = 130;"
                "update t_type_animal set id_group_animal = 20 where id in (76, 77);"
                "update t_type_animal set id_group_animal = 29 where id in (40, 41, 42, 43, 44, 45, 46, 48);"
                "update t_group_animal set chk_pom_odch = 1 where id between 12 and 19;" +
                setVersion("1.6.1")),
        }});

        // The four names again and the livestock unit of the weaners; the piglets' unit is left
        // as the step before set it.
        s.push_back({{"1.6.1"}, "1.6.2", VersLine::Always, {
            sql("update t_type_animal set name = 'Warchlaki', coef_DJP = 0.04 where id = 18;"
                "update t_type_animal set name = 'Tuczniki, loszki i knurki hodowlane' where id = 19;"
                "update t_type_animal set name = 'Prosięta' where id = 17;"
                "update t_type_animal set name = 'Kurczęta brojlery' where id = 42;" +
                setVersion("1.6.2")),
        }});

        // The version is set inside the same group, after the load returns. If the delete or the
        // load throws, the error is logged, prog_ver stays at 1.6.2 and the loop stops there.
        s.push_back({{"1.6.2"}, "1.6.3", VersLine::Always, {
            {OnError::Log, [](Database& db, const RowSource& rows) {
                 // Only rows with id up to 66 are cleared; rows with higher ids stay beside the
                 // loaded ones.
                 db.execScript("delete from t_list_mineral_sprav where id <= 66;");
                 insertLadderRows(db, rows, "t_list_mineral_sprav", "mineral_catalogue_1_6_3.csv");
                 db.execScript(setVersion("1.6.3"));
             }},
        }});

        s.push_back({{"1.6.3"}, "1.6.4", VersLine::Always, {
            sql("update t_soil_category set coef_CaO = 1.0 where id in (5, 6, 7, 8);" +
                setVersion("1.6.4")),
        }});

        // Here the version statement comes before the CREATE TABLE in the same script.
        s.push_back({{"1.6.4"}, "1.7", VersLine::Always, {
            sql(setVersion("1.7") +
                "CREATE TABLE t_natural_calc_hl (id INTEGER NOT NULL PRIMARY KEY, name TEXT, "
                "col REAL, id_type INTEGER, N REAL);"),
        }});

        // Builds one catalogue insert with every nutrient value zero and id_natural_fert 19; the
        // name is put in single quotes as it stands. mixed(20002, "Gnojówka mieszana", 5) gives
        // values (20002, 'Gnojówka mieszana', eight times 0.0, 19, 5, 0, 0, 0).
        auto mixed = [](int id, const char* name, int group) {
            return "insert into t_list_natural_sprav (id, name, N, P, K2O, MgO, Ca, El_1, El_2, El_3, "
                   "id_natural_fert, id_group_ob_przed, id_term, id_group_animals, id_type) values (" +
                   std::to_string(id) + ", '" + name + "', 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 19, " +
                   std::to_string(group) + ", 0, 0, 0);";
        };
        s.push_back({{"1.7"}, "1.7.1", VersLine::Always, {
            sql(setVersion("1.7.1") +
                mixed(2200, "Obornik mieszany z systemu otwartego", 3) +
                mixed(20001, "Obornik mieszany", 3) + mixed(20002, "Gnojówka mieszana", 5) +
                mixed(20003, "Gnojowica mieszana", 4) + mixed(20004, "Pomiot mieszany", 1) +
                mixed(20005, "Odchody mieszany", 1)),
        }});

        s.push_back({{"1.7.1"}, "1.7.2", VersLine::Always, {
            sql(setVersion("1.7.2") +
                "alter table t_plan_nawozovy add rn_p_K2O REAL default 0.0;"
                "alter table t_plan_nawozovy add rn_p_Mg REAL default 0.0;"
                "alter table t_plan_nawozovy add rn_p_P2O5 REAL default 0.0;"
                "alter table t_plan_nawozovy add rn_p_CaO REAL default 0.0;"),
        }});

        // From here OnSuccess logs the vers line only when the step's single group ran without a
        // handled failure.
        s.push_back({{"1.7.2"}, "1.7.3", VersLine::OnSuccess, {
            sql(setVersion("1.7.3") +
                "update t_list_natural_sprav set P = 3.3, K2O = 2.3 where id = 14003;"
                "update t_list_natural_sprav set P = 3, K2O = 8, MgO = 2.6, Ca = 4.3 where id = 22008;"
                "update t_list_natural_sprav set P = 2, K2O = 5, MgO = 0.7, Ca = 2.6 where id = 140019;"
                "update t_list_natural_sprav set P = 3, K2O = 7, MgO = 1.6, Ca = 4 "
                "where id in (150015, 220016, 220017);"),
        }});

        // commune(4, 17, 6, 2, "Ryńsk", "15.10") inserts code_woj 4, code_pow 17, code_gmina 6,
        // code_gmina2 2, name 'Ryńsk', date_beg '01.03' and date_end '15.10'. Every row it builds
        // has date_beg '01.03'.
        auto commune = [](int woj, int pow, int gmina, int kind, const char* name, const char* end) {
            return "insert into t_Gmina (code_woj, code_pow, code_gmina, code_gmina2, name, date_beg, "
                   "date_end) values (" +
                   std::to_string(woj) + ", " + std::to_string(pow) + ", " + std::to_string(gmina) +
                   ", " + std::to_string(kind) + ", '" + name + "', '01.03', '" + end + "');";
        };
        // Sets Name of the t_Gmina row with the given id; SQLite matches column names without
        // regard to case.
        auto rename = [](int id, const char* name) {
            return "update t_Gmina set Name = '" + std::string(name) + "' where id = " +
                   std::to_string(id) + ";";
        };
        // Seven inserts, ten renames, one county rename and the version, all in one group. A
        // handled failure anywhere in it therefore suppresses the vers line.
        s.push_back({{"1.7.3"}, "1.8.0", VersLine::OnSuccess, {
            sql(commune(2, 65, 1, 2, "m.Wałbrzych", "25.10") + commune(4, 17, 6, 2, "Ryńsk", "15.10") +
                commune(6, 3, 15, 2, "Rejowiec", "20.10") + commune(12, 7, 13, 2, "Szczawa", "15.10") +
                commune(18, 7, 10, 2, "Jaśliska", "25.10") + commune(20, 2, 16, 2, "Grabówka", "25.10") +
                commune(22, 12, 11, 2, "Redzikowo", "20.10") + rename(299, "Bartniczka") +
                rename(674, "Józefów nad Wisłą") + rename(684, "Kąkolewnica") +
                rename(752, "Kostrzyn nad Odrą") + rename(1795, "Siemiątkowo") + rename(2767, "Nowiny") +
                rename(3618, "Stargard miasto") + rename(3632, "Stargard wiejski") +
                rename(235, "Siechnice miasto") + rename(237, "Siechnice wiejski") +
                "update t_Pow set name = 'KARKONOSKI' where id = 6;" + setVersion("1.8.0")),
        }});

        s.push_back({{"1.8.0"}, "1.8.1", VersLine::OnSuccess, {
            sql("update t_culture set uprawa = 'Groch' where id = 17;"
                "CREATE TABLE t_load_csv (WOJ INTEGER, POW INTEGER, GMI INTEGER, RODZ INTEGER, "
                "NAZWA TEXT, NAZWA_DOD TEXT, STAN_NA TEXT);" +
                setVersion("1.8.1")),
        }});

        // The blanket war_kon = 0 runs before the per-id values, so every row not named afterwards
        // ends with 0.
        s.push_back({{"1.8.1"}, "1.8.2", VersLine::OnSuccess, {
            sql("update t_group_animal set id_term_s = 9 where id = 12;"
                "update t_soil_category set coef_CaO = 1.0 where id between 9 and 12;"
                "update t_soil_category set coef_n = 0.2, coef_P2O5 = 1.10, coef_K2O = 1.13, "
                "coef_MgO = 1.05, coef_CaO = 1.0 where id = 13;"
                "update t_soil_category set coef_n = 0.2, coef_P2O5 = 1.05, coef_K2O = 1.08, "
                "coef_MgO = 1.02, coef_CaO = 1.0 where id = 14;"
                "update t_soil_category set coef_n = 0.1, coef_P2O5 = 1.00, coef_K2O = 1.03, "
                "coef_MgO = 1.01, coef_CaO = 1.0 where id = 15;"
                "update t_group_culture_all set MgO = 0.4 where id = 1;"
                "update t_culture set MgO_coef = 1.1 where id = 11;"
                "update t_culture set MgO_coef = 1.05 where id = 10;"
                "update t_type_acidity set name = 'pH 6,1-6,5`' where id = 6;"
                "update t_type_animal set id_group_animal = 22 where id = 78;"
                "update t_type_animal set war_kon = 0;"
                "update t_type_animal set war_kon = 0.79 where id between 16 and 19;"
                "update t_type_animal set war_kon = 0.76 where id in (39, 40, 42);"
                "update t_type_animal set war_kon = 0.81 where id in (46, 47);"
                "update t_type_animal set war_kon = 0.90 where id in (2, 3, 4, 8, 9, 110, 111);"
                "update t_type_animal set pl_ob_g_zaw = 2.6 where id = 2;"
                "update t_type_animal set gl_ob_zaw = 1.3 where id = 28;"
                "update t_type_animal set gl_ob_zaw = 0.4 where id = 34;"
                "update t_type_animal set gl_ob_prod_sz = 7.75, gl_ob_zaw = 1.45 where id = 123;"
                "update t_type_animal set gl_ob_prod_sz = 6, gl_ob_zaw = 1.30 where id = 124;"
                "update t_type_animal set gl_ob_prod_sz = 3.9, gl_ob_zaw = 1.70 where id = 125;"
                "update t_type_animal set gl_ob_prod_sz = 1.2, gl_ob_zaw = 1.90 where id = 126;"
                "update t_type_animal set gl_ob_prod_sz = 3.875, gl_ob_zaw = 1.10 where id = 127;"
                "update t_type_animal set gl_ob_prod_sz = 3, gl_ob_zaw = 0.9 where id = 128;"
                "update t_type_animal set gl_ob_prod_sz = 1.95, gl_ob_zaw = 1.30 where id = 129;"
                "update t_type_animal set gl_ob_prod_sz = 0.6, gl_ob_zaw = 1.60 where id = 130;"
                "update t_type_animal set bz_gpo_zaw = 17 where id = 42;"
                "update t_type_animal set bz_gpo_zaw = 2.8 where id = 80;"
                "update t_type_animal set bz_gpo_zaw = 4.2 where id = 81;"
                "update t_type_animal set bz_gpo_zaw = 3.4 where id = 82;"
                "update t_type_animal set bz_gpo_zaw = 5.2 where id = 83;"
                "update t_type_animal set so_od_prod_sz = 0.025 where id = 44;"
                "update t_type_animal set so_od_prod_sz = 0.009 where id = 48;"
                "update t_type_animal set time_p = 2 where id = 63;"
                "delete from t_type_animal where id = 131;" +
                setVersion("1.8.2")),
        }});

        // Steps that only move the version.
        s.push_back({{"1.8.2"}, "1.8.3", VersLine::Always, {sql(setVersion("1.8.3"))}});
        s.push_back({{"1.8.3"}, "1.8.4", VersLine::Always, {sql(setVersion("1.8.4"))}});

        // flags("39", 1, 0, 0, 1, 1) gives "update t_type_animal set w_og = 1, w_op = 0, w_opg =
        // 0, w_bz = 1, w_so = 1 where id in (39);". ids is spliced into the in list as given.
        auto flags = [](const char* ids, int og, int op, int opg, int bz, int so) {
            return "update t_type_animal set w_og = " + std::to_string(og) + ", w_op = " +
                   std::to_string(op) + ", w_opg = " + std::to_string(opg) + ", w_bz = " +
                   std::to_string(bz) + ", w_so = " + std::to_string(so) + " where id in (" + ids + ");";
        };
        // The ALTERs of t_type_animal come before the flag updates in the same script, because
        // those updates name the columns they add.
        s.push_back({{"1.8.4"}, "1.8.5", VersLine::Always, {
            sql("alter table t_obrot_stada add w_og INTEGER default 0;"
                "alter table t_obrot_stada add w_op INTEGER default 0;"
                "alter table t_obrot_stada add w_opg INTEGER default 0;"
                "alter table t_obrot_stada add w_bz INTEGER default 0;"
                "alter table t_obrot_stada add w_so INTEGER default 0;"
                "alter table t_type_animal add w_og INTEGER default 0;"
                "alter table t_type_animal add w_op INTEGER default 0;"
                "alter table t_type_animal add w_opg INTEGER default 0;"
                "alter table t_type_animal add w_bz INTEGER default 0;"
                "alter table t_type_animal add w_so INTEGER default 0;" +
                flags("2, 3, 4", 1, 1, 1, 1, 0) +
                flags("8, 9, 16, 17, 18, 19, 110, 111", 1, 1, 1, 1, 1) +
                flags("39", 1, 0, 0, 1, 1) + flags("40, 42", 1, 0, 0, 1, 0) +
                flags("46", 1, 0, 0, 0, 0) + flags("47", 1, 0, 0, 0, 1) +
                "alter table t_info add p_os INTEGER default 0;" + setVersion("1.8.5")),
        }});

        s.push_back({{"1.8.5"}, "1.8.6", VersLine::Always, {
            sql("update t_container_volume_coef set A = 0.4, B = 0.4, C = 0.4 where id = 1;"
                "update t_container_volume_coef set A = 0.3, B = 0.3, C = 0.3 where id = 2;"
                "update t_container_volume_coef set A = 0.3, B = 0.3 where id = 3;" +
                setVersion("1.8.6")),
        }});

        // Three more storage-sizing columns, X_16 to X_18, each defaulting to 0.0.
        s.push_back({{"1.8.6"}, "1.8.7", VersLine::Always, {
            sql("alter table t_plita_obornika add X_16 REAL default 0.0;"
                "alter table t_plita_obornika add X_17 REAL default 0.0;"
                "alter table t_plita_obornika add X_18 REAL default 0.0;"
                "update t_type_animal set time_p = 6 where id = 10;" +
                setVersion("1.8.7")),
        }});

        s.push_back({{"1.8.7"}, "1.8.8", VersLine::Always, {sql(setVersion("1.8.8"))}});

        s.push_back({{"1.8.8"}, "1.8.9", VersLine::Always, {
            sql("update t_type_animal set war_kon = 0.75 where id = 19;" + setVersion("1.8.9")),
        }});

        // Two columns for t_list_natural, both defaulting to 0; OnSuccess again ties the vers line
        // to this group.
        s.push_back({{"1.8.9"}, "1.8.10", VersLine::OnSuccess, {
            sql("alter table t_list_natural add id_term INTEGER default 0;"
                "alter table t_list_natural add id_type INTEGER default 0;" +
                setVersion("1.8.10")),
        }});

        // With BeforeGroup, the vers line for 1.8.11 is logged before this group runs, whatever
        // its outcome.
        s.push_back({{"1.8.10"}, "1.8.11", VersLine::BeforeGroup, {
            sql("update t_list_natural_sprav set id_natural_fert = 11 where id = 20001;"
                "update t_list_natural_sprav set id_natural_fert = 13 where id = 20002;"
                "update t_list_natural_sprav set id_natural_fert = 14 where id = 20003;"
                "update t_list_natural_sprav set id_natural_fert = 15 where id = 20004;"
                "update t_list_natural_sprav set id_natural_fert = 16 where id = 20005;" +
                setVersion("1.8.11")),
        }});
        return s;
    }();
    return steps;
}

// Linear search, in which the first step whose from list holds the version wins. No step starts
// from 1.8.11, so a file at that version, or at any version not listed, gets nullptr and the loop
// ends.
const Step* stepFrom(const std::string& version)
{
    for (const auto& step : ladder())
        if (std::find(step.from.begin(), step.from.end(), version) != step.from.end())
            return &step;
    return nullptr;
}

// The class name of a failure in the log line.
std::string className(const std::exception& e)
{
    // Tested from the program's own DatabaseError to the standard types. out_of_range is a
    // logic_error, so its place before runtime_error does not change which name it gets. Any other
    // type is named exception.
    if (dynamic_cast<const DatabaseError*>(&e))
        return std::string(DatabaseError::className());
    if (dynamic_cast<const std::out_of_range*>(&e))
        return "out_of_range";
    if (dynamic_cast<const std::runtime_error*>(&e))
        return "runtime_error";
    return "exception";
}

} // namespace

// The message says the database was not changed: updateDataDb copies before opening the first
// step's savepoint, so a failure of the copy comes before any write the ladder makes. The folder
// is kept in folder_.
BackupError::BackupError(std::filesystem::path folder, const std::string& reason)
    : std::runtime_error("Nie udało się zapisać kopii zapasowej bazy danych w folderze \"" + folder.string() +
                         "\" (" + reason + "). Baza danych nie została zmieniona."),
      folder_(std::move(folder))
{
}

// Names kCurrentVersion as the target and the version reached when the ladder stopped, followed by
// the error's text.
std::string upgradeFailedMessage(const std::string& reached, const std::string& errorText)
{
    return "Aktualizacja bazy danych do wersji \"" + std::string(kCurrentVersion) +
           "\" została przerwana przy wersji \"" + reached + "\": " + errorText;
}

std::string versionNotReachedMessage(const std::string& reached, const std::string& target)
{
    return "Baza danych osiągnęła wersję \"" + reached + "\" zamiast \"" + target + "\"";
}

std::string readOnlyMessage(const std::filesystem::path& file, const std::string& reason, const std::string& version)
{
    std::string text = "Baza danych \"" + file.string() + "\" jest otwarta tylko do odczytu, bo " + reason +
                       ": można ją przeglądać, ale niczego nie można w niej zmienić.";
    // The second sentence, about the pending upgrade, is added only when the file's version
    // differs from kCurrentVersion.
    if (version != kCurrentVersion)
        text += " Baza jest w wersji \"" + version + "\" i nie została zaktualizowana do wersji \"" +
                std::string(kCurrentVersion) +
                "\"; program zaktualizuje ją, gdy będzie ją można zapisać (w folderze z prawem zapisu).";
    return text;
}

const std::vector<std::string>& knownVersions()
{
    static const std::vector<std::string> versions = {
        "1.11.1.0", "1.11.2.0", "1.5", "1.5.1", "1.6", "1.6.1", "1.6.2", "1.6.3", "1.6.4",
        "1.7", "1.7.1", "1.7.2", "1.7.3", "1.8.0", "1.8.1", "1.8.2", "1.8.3", "1.8.4",
        "1.8.5", "1.8.6", "1.8.7", "1.8.8", "1.8.9", "1.8.10", "1.8.11"};
    return versions;
}

std::string readVersion(Database& db)
{
    // Reads prog_ver from t_options; a query that yields no value gives an empty string.
    return db.scalar<std::string>("select prog_ver from t_options ").value_or(std::string());
}

UpgradeResult updateDataDb(Database& db, app::Log& log, const UpgradeOptions& options)
{
    // fromVersion stays as first read; it also names the backup.
    UpgradeResult result;
    result.fromVersion = readVersion(db);
    std::string version = result.fromVersion;
    // With no ladderRows given, a file name such as natural_catalogue_1_6.csv is read as the
    // embedded reference/ladder/natural_catalogue_1_6.csv.
    const RowSource rows = options.ladderRows ? options.ladderRows : [](const std::string& file) {
        return embeddedFile("reference/ladder/" + file);
    };

    while (true) {
        // stopAt halts before the step that starts from that version runs.
        if (options.stopAt && version == *options.stopAt)
            break;
        const Step* step = stepFrom(version);
        if (!step)
            break;
        // At most one backup per call, taken only before a step actually runs and only for a
        // database with a path, so an up-to-date file is not copied.
        if (options.backup && !result.backupFile && !db.path().empty())
            result.backupFile = copyBeforeUpgrade(db, result.fromVersion);

        // The step is one transaction: its groups, the new version and all, are stored together
        // or not at all, so a process killed part-way leaves the file at the version before the
        // step, and the next start runs the step again from the beginning. A group that fails
        // with error handling keeps the effect of its statements before the failure, as before;
        // one that passes its error on undoes the whole step.
        bool failed = false;
        // Messages for Show groups are gathered here and given to showMessage only after the
        // savepoint ends.
        std::vector<std::string> shown;
        if (step->vers == VersLine::BeforeGroup)
            log.write("vers = " + step->to);
        try {
            Savepoint unit(db, "upgrade_step");
            for (const auto& group : step->groups) {
                try {
                    group.run(db, rows);
                } catch (const std::exception& e) {
                    // Set for any failure, handled or not; only OnSuccess steps read it.
                    failed = true;
                    // The engine may end the transaction itself (a full disk, an I/O error):
                    // the groups after it must not run outside it.
                    if (group.onError == OnError::PassOn || sqlite3_get_autocommit(db.handle()))
                        throw;
                    // The user sees the Polish text of an engine failure; the log keeps the engine's.
                    const auto* engine = dynamic_cast<const DatabaseError*>(&e);
                    // Without a showMessage callback, a Show failure is logged like a Log one.
                    if (group.onError == OnError::Show && options.showMessage)
                        shown.push_back(app::errorLine(className(e), e.what()));
                    else
                        log.write(app::errorLine(className(e), engine ? engine->engineText() : e.what()));
                }
            }
            unit.commit();
        } catch (...) {
            // The step is undone; what it met is still shown.
            for (const auto& message : shown)
                options.showMessage(message);
            // Rethrows after showing, so the caller sees the failure.
            throw;
        }
        // Shown once the step is stored: the file is not held while a message waits for the user.
        for (const auto& message : shown)
            options.showMessage(message);
        // For example, step 1.7.3 to 1.8.0 with a failing insert logs the failure, stores what ran
        // before it and writes no vers line.
        if (step->vers == VersLine::Always || (step->vers == VersLine::OnSuccess && !failed))
            log.write("vers = " + step->to);

        const std::string next = readVersion(db);
        // If the step's version statement failed in a handled group, or never ran, prog_ver is
        // unchanged. Looping again would then rerun the same step without end.
        if (next == version)
            break; // the version update failed: the step is tried again at the next start
        version = next;
    }
    // The territorial units' out-of-use marks and the date of their list, on a file of any version.
    maintenance::keepUnitSchema(db);

    // Below the newest version when the loop stopped early: at stopAt, at a version no step starts
    // from, or after a step that did not move the version.
    result.toVersion = version;
    // The indexes are kept on a file of any version, apart from the ladder.
    keepSchema(db);
    // Names earlier versions stored misspelt, on a file of any version.
    correctStoredNames(db);
    // What keepSchema and correctStoredNames return is dropped; only the two versions and the
    // backup file are reported.
    return result;
}

} // namespace zentrix::store
