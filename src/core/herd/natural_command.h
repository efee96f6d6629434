#pragma once

// The commands of the page " Nawozy naturalne ": generating the farm's natural fertilizers from
// the herd (with the follow-up balances and nutrient contents) and deleting an entry.
// The window asks the questions; here they are callbacks, so the command line can answer them
// by flags and tests by values.

#include "app/context.h"
#include "herd/natural_generation.h"
#include "herd/natural_list.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zentrix::herd {

inline constexpr std::string_view kGenerateQuestionNoParcels =
    "Czy naprawdę chcesz liczyć obornik w gospodarstwie?";
inline constexpr std::string_view kGenerateQuestionWithParcels =
    "Po przeliczeniu nawozów naturalnych konieczna będzie aktualizacja Rejestru nawożenia. "
    "Czy mimo to chcesz przeliczyć?";
inline constexpr std::string_view kRegisterOffer =
    "Nawozy naturalne zostały przeliczone. Czy chcesz przeliczyć Rejestr nawożenia teraz? ";
inline constexpr std::string_view kDeleteQuestion = "Czy na pewno chcesz usunąć informacje?";
inline constexpr std::string_view kDeleteRefused =
    "Usuwanie jest zabronione, ponieważ część tego nawozu jest rozprowadzana!";

// A Yes/No question: true is Yes.
using Question = std::function<bool(std::string_view text)>;

// The register recalculation (every parcel of the farm-year). Until the plan provides one, the
// command is given none and behaves as if the farm-year had no parcel at that step.
using RegisterRecalculation = std::function<void(store::Database&, app::FarmYear)>;

struct GenerationOutcome {
    bool generated = false;            // false: answered No, nothing changed
    bool storageOutOfDate = false;     // enable the storage sizing's "Zapisz i przelicz"
    bool registerOffered = false;      // the register recalculation was offered
    bool registerRecalculated = false; // ... and run
    std::vector<SkippedHerdRow> skipped;
    // Herd rows whose production waits for a coefficient: their entries are "brak danych".
    std::vector<HerdRowWithoutFigures> withoutFigures;
    std::vector<NaturalEntry> list; // the list after the command
};

// The generation command:
// 1. asks `confirm` (kGenerateQuestionNoParcels, or kGenerateQuestionWithParcels when the
//    farm-year's plan has parcels); No ends with nothing changed;
// 2. regenerates the production items, then for every entry in list order recalcNn and
//    updateHElNn — all or nothing: a failure leaves the list as it was and is thrown;
// 3. reports the storage sizing out of date;
// 4. when the plan has parcels and `recalculateRegister` is given, asks `offerRegister`
//    (kRegisterOffer) and on Yes runs it.
GenerationOutcome generateNaturalFertilizers(store::Database& db, app::FarmYear farmYear,
                                             const Question& confirm, const Question& offerRegister,
                                             const RegisterRecalculation& recalculateRegister = {});

// True when the farm-year's fertilization plan has at least one parcel.
bool hasParcels(store::Database& db, app::FarmYear farmYear);

enum class DeleteResult {
    NotFound,  // no such entry in the farm-year; nothing asked
    Cancelled, // answered No
    Refused,   // an application of the farm-year uses it (kDeleteRefused)
    Deleted,
};

struct DeleteOutcome {
    DeleteResult result = DeleteResult::NotFound;
    // Contract lines of the farm-year that still name the deleted entry; they are kept.
    int contractLines = 0;
};

// Deleting the entry with row key `rowKey` (id_1) of the farm-year: asks kDeleteQuestion, then
// deletes it unless a natural application on a parcel of the farm-year uses its identifier.
// Contract lines do not prevent the deletion.
DeleteOutcome deleteNaturalEntry(store::Database& db, app::FarmYear farmYear, std::int64_t rowKey,
                                 const Question& confirm);

} // namespace zentrix::herd
