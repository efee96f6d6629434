#!/usr/bin/env python3
"""Builds programme_2018.csv, the shipped coefficient set.

Input: the values of a database built without a coefficient set (the base reference rows and the
upgrade ladder), as `zentrix-cli reference-export` writes them:

    zentrix-cli create-db base.db --up-to 1.8.11
    zentrix-cli --db base.db reference-export base.csv --name x --vintage y
    python3 make_programme_2018.py base.csv > programme_2018.csv

Every value keeps what the database has, with the source its row note gives
(`../reference/notes/<table>.csv`), except the values below, taken from the transcription of the
2018 nitrates programme in `../programme_2018/` (see README.md beside this file for every
choice).
"""

import csv
import os
import sys
from decimal import ROUND_HALF_UP, Decimal

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMME = os.path.join(HERE, "..", "programme_2018")
NOTES = os.path.join(HERE, "..", "reference", "notes")

SET_NAME = "Program działań 2018 (transkrypcja tabel)"
SET_VINTAGE = "2018"

TRANSCRIPTION = "DeVeLo/nawozowy.pl, dumps/azotanowy_pl_development @3766f8c4"
PRODUCTION_DB = "DeVeLo/nawozowy.pl, azotanowy_pl_production @c516e2a4"
PROGRAMME_TEXT = "Program działań 2018 (Dz.U. 2018 poz. 1339)"

# Animal types of the shipped database (ids and names after the upgrade ladder) -> rows of the
# programme's animal table (dump ids), with the reason of a match that is not word for word.
# Several rows: the type could be any of them; only values equal in all of them are filled.
ANIMALS = {
    1: ([611], "„Buhaje” bez granicy wieku obejmuje buhaje powyżej 18 miesięcy"),
    2: ([612], "„Krowy mleczne 1” (klasy wydajności 1/2/3 = typy 2/3/4)"),
    3: ([613], "„Krowy mleczne 2” (klasy wydajności 1/2/3 = typy 2/3/4)"),
    4: ([614], "„Krowy mleczne 3” (klasy wydajności 1/2/3 = typy 2/3/4)"),
    5: ([619, 618], "jałówki 18-27 miesięcy mogą być cielne (wiersz 618) albo nie (619)"),
    6: ([619], "przedział 12-18 miesięcy mieści się w „Jałówki powyżej 1 roku”"),
    7: ([620], ""),
    8: ([623], "byczki opasowe: „Bydło opasowe powyżej 1 roku”"),
    9: ([622], "byczki opasowe: „Bydło opasowe od 6 miesiąca do 1 roku”"),
    10: ([621], ""),
    11: ([662, 665], "kozy dorosłe: „Kozy matki” albo „Pozostałe kozy”"),
    13: ([663], ""),
    14: ([664], ""),
    15: ([626], ""),
    16: ([627], ""),
    19: ([630], ""),
    20: ([648], ""),
    21: ([647], ""),
    22: ([651], ""),
    23: ([650], ""),
    24: ([649], ""),
    25: ([633, 634, 635], "konie ras dużych: ogiery albo klacze i wałachy"),
    26: ([639], "grupa Konie (ras dużych; małe konie mają własną grupę)"),
    27: ([638], "grupa Konie (ras dużych; małe konie mają własną grupę)"),
    28: ([637], "grupa Konie (ras dużych; małe konie mają własną grupę)"),
    29: ([636], "grupa Konie (ras dużych; małe konie mają własną grupę)"),
    30: ([640, 641, 642], "konie ras małych: ogiery albo klacze i wałachy"),
    31: ([693, 694, 695, 690, 691, 692], "gatunek, płeć i wiek nieokreślone"),
    32: ([690, 691, 692], "płeć i wiek nieokreślone"),
    34: ([697, 698], "strusie afrykańskie albo emu i nandu"),
    39: ([652], "„Kury nieśne”"),
    40: ([653], "stado rodzicielskie kur typu mięsnego: „Kury mięsne” (brojlery mają własny wiersz)"),
    41: ([660], ""),
    42: ([655], ""),
    43: ([659], "„Indyki samice”"),
    44: ([657], ""),
    45: ([658], "„Indyki samce”"),
    46: ([656], ""),
    47: ([657], "program nie dzieli gęsi na stado reprodukcyjne i pozostałe"),
    48: ([661], ""),
    49: ([654], "młodzież kurza odchowywana na nioski: „Kury do 20 tygodnia życia”"),
    62: ([685], "„Króliki samice”"),
    63: ([686], "„Króliki młode”"),
    64: ([684], "„Króliki samce”"),
    67: ([687], ""),
    68: ([688], ""),
    76: ([702], "osły dorosłe: najstarsza klasa „Osioł powyżej 2 lat”"),
    77: ([703, 704], "osły młode: do 1 roku albo od 1 do 2 lat"),
    78: ([705, 706, 707, 708], "wiek nieokreślony"),
    80: ([678, 679, 680], "płeć i wiek nieokreślone"),
    81: ([669, 670, 671, 672, 673, 674], "gatunek, płeć i wiek nieokreślone"),
    82: ([675, 676, 677], "płeć i wiek nieokreślone"),
    83: ([666, 667, 668], "płeć i wiek nieokreślone"),
    84: ([681, 682, 683], "płeć i wiek nieokreślone"),
    103: ([611], "„Buhaje” bez granicy wieku; program nie dzieli bydła na mleczne i mięsne"),
    107: ([619, 618], "jałówki 18-27 miesięcy mogą być cielne (wiersz 618) albo nie (619)"),
    108: ([619], "program nie dzieli bydła na mleczne i mięsne"),
    109: ([620], "program nie dzieli bydła na mleczne i mięsne"),
    110: ([623], "byczki opasowe; program nie dzieli bydła na mleczne i mięsne"),
    111: ([622], "byczki opasowe; program nie dzieli bydła na mleczne i mięsne"),
    112: ([621], "program nie dzieli bydła na mleczne i mięsne"),
}

PRODUCT_COLUMNS = {
    "gl_ob_prod_sz/gl_ob_zaw",
    "pl_ob_prod_sz/pl_ob_zaw",
    "pl_ob_g_prod_sz/pl_ob_g_zaw",
    "bz_gpo_sz/bz_gpo_zaw",
}

LEGUME_DOSE = (
    PROGRAMME_TEXT + ": bobowate 30 kg N/ha z nawozów mineralnych albo 50 z naturalnych "
    "(../crops, C-S1); kolumna trzyma 50, bo dawka maksymalna odejmuje 20 kg N/ha roślinie "
    "bobowatej (50 − 20 = 30)"
)
PLANT_KIND = (
    "współczynnik rodzaju rośliny na azot mineralny gleby, " + PRODUCTION_DB + ", tabela rosliny, "
    "kolumna wspolczynnik (jedno źródło, nie tekst rozporządzenia): "
)

OTHER = {
    ("t_type_plant", 1, "res"): (0.9, PLANT_KIND + "0,9 dla zbóż i rzepaku ozimego"),
    ("t_type_plant", 2, "res"): (0.6, PLANT_KIND + "0,6 dla roślin jarych"),
    ("t_type_plant", 3, "res"): (
        0.9,
        PLANT_KIND + "0,9 dla łąk i pastwisk (wiersze 243, 244); wieloletnie uprawy polowe i sady mają tam 0,6",
    ),
    ("t_soil_category", 55, "res"): (
        66.0,
        PROGRAMME_TEXT + ", zasoby azotu mineralnego wiosną, gleba organiczna 66 kg N/ha, " + TRANSCRIPTION +
        ", tabela kategorie",
    ),
    ("t_culture", 20, "pobr_skladnik"): (
        50.0,
        PROGRAMME_TEXT + ", pobranie azotu: wiersz 211 „Tytoń, suche liście (dane z rozporządzenia)”, " + TRANSCRIPTION,
    ),
}
# The share of mineral-fertilizer nitrogen counted as taken up by the plant. Neither the programme's
# transcription (../programme_2018/) nor the other reference files give it; the only figure is the
# worked example of the program's own rules for the nitrogen doses (200 kg/ha of a 34 % N fertilizer
# on a soil whose share is 0,9 gives 68 kg N/ha applied and 61,2 kg N/ha taken up).
MINERAL_N_SHARE = (
    "przykład obliczeniowy zasad obliczania dawek azotu tego programu (200 kg/ha nawozu o 34 % N na glebie o "
    "udziale 0,9: 68 kg N/ha zastosowane, 61,2 kg N/ha pobrane) – jedyne źródło; program działań 2018 w "
    "transkrypcji ani inne dane referencyjne nie podają udziału azotu nawozów mineralnych; ta sama wartość dla "
    "każdej kategorii, do potwierdzenia w tekście programu"
)
for soil in (1, 2, 3, 4, 55):
    OTHER[("t_soil_category", soil, "coef_calc")] = (0.9, MINERAL_N_SHARE)
# Organic soil's share of the maximum dose taken off: the programme's rule lowers the maximum doses
# on light (−10 %) and very light (−20 %) soils only, so organic soil, like medium and heavy soil,
# gets 0 (derived the same way as the shipped 0 of categories 3 and 4).
OTHER[("t_soil_category", 55, "coef_n")] = (
    0.0,
    PROGRAMME_TEXT + ", tabela 14 załącznika nr 9 (maksymalne dawki azotu) w omówieniu e-pole.pl, 8 lipca 2019 "
    "(../crops/SOURCES.md S1): dawki obniża się o 10 % na glebach lekkich i o 20 % na bardzo lekkich; gleba "
    "organiczna do nich nie należy, więc 0 (pochodna, jak 0 gleb średnich i ciężkich)",
)
# Months in the group of adult breeding animals whose class has no upper age bound: 12, by the
# documented rule the shipped cows, sows, ewes and horses (12, the worked herd turnover of the 2018
# programme, annex 4, keeps them in their group a year or longer) and boars and rams (12, KPODR
# "Obrót stada") follow. Fatteners, poultry and the young classes stay empty: no source gives theirs.
YEAR_ROUND = (
    "12 miesięcy: zwierzęta dorosłe stada podstawowego pozostają w grupie rok lub dłużej – ta sama reguła co "
    "12 dla krów, loch, owiec i koni (Dz.U. 2018 poz. 1339 zał. 4, przykład obrotu stada; ../livestock/SOURCES.md "
    "S3) oraz knurów i tryków (KPODR „Obrót stada”, S4)"
)
for animal in (1, 103, 11, 12, 30, 76, 123, 124, 127, 128):
    OTHER[("t_type_animal", animal, "time_p")] = (12.0, YEAR_ROUND)
for crop in (40, 41, 42):
    OTHER[("t_culture", crop, "pobr_skladnik")] = (
        4.0,
        "pobranie azotu: wiersz 243 „Łąki - użytek zielony” 4,0 kg N/t, " + PRODUCTION_DB,
    )


# ---- Phosphorus, potassium, magnesium and lime -------------------------------------------------
#
# The source gives the uptake per tonne of yield of each crop; the program computes the removal from
# the uptake of the crop's group (`t_group_culture_all`, kg per dt) and scales it by the crop's
# multiplier. A crop's multiplier is therefore its own uptake over its group's: uptake / (10 ×
# group), rounded to 4 decimals. A multiplier for which the source publishes no correction is 1,
# marked "bez korekty" at the start of its source (see README.md).

UPTAKE_SOURCE = "pobranie składników na 1 t plonu, " + PRODUCTION_DB + ", tabele fosfor/potas/magnez"
LIME_SOURCE = "DeVeLo/nawozowy.pl, wapnowanie.csv @b3e663d5"
MG_TO_MGO = Decimal("1.658")  # the source's own factor (it multiplies its Mg figures by 1.658)
NO_CORRECTION = "bez korekty"

# Crop id -> the source rows of its uptake (several rows: all give the same figures), with the reason
# of a match that is not word for word.
UPTAKE_ROWS = {
    1: ([170], ""),
    2: ([169], ""),
    3: ([171, 172], "pszenżyto ozime i jare mają te same wartości"),
    4: ([173, 174], "żyto ozime i jare mają te same wartości; źródło nie dzieli żyta na populacyjne i mieszańcowe"),
    5: ([173, 174], "żyto ozime i jare mają te same wartości; źródło nie dzieli żyta na populacyjne i mieszańcowe"),
    6: ([164], ""),
    7: ([162], ""),
    8: ([163], ""),
    9: ([168], ""),
    11: ([165], ""),
    13: ([166], ""),
    15: ([242, 185], "rzepak ozimy i jary mają te same wartości"),
    23: ([191], ""),
    24: ([190], ""),
    32: ([181], ""),
}
# Group id -> the source rows whose uptake fills the group's empty K2O and MgO (the group's crops).
GROUP_ROWS = {2: [165], 3: [191, 190], 4: [242, 185], 5: [181]}
OXIDE = {"fosfor": "P2O5", "potas": "K2O", "magnez": "MgO"}


def uptake_rows():
    """source row id -> {'name', 'P2O5', 'K2O', 'MgO' (Decimal kg/t of the oxide)}"""
    out = {}
    with open(os.path.join(PROGRAMME, "other_figures.csv"), encoding="utf-8") as f:
        for r in csv.DictReader(f):
            if not r["table"].startswith("crop nutrient uptake per tonne of yield"):
                continue
            number_, name = r["row"].split(" ", 1)
            row = out.setdefault(int(number_), {"name": name.split(" [")[0].strip()})
            value = Decimal(r["value"])
            if r["column"] == "magnez":
                row["Mg"] = value
                value *= MG_TO_MGO
            row[OXIDE[r["column"]]] = value
    return out


def pl(d):
    """A decimal as Polish text: 9.85 -> 9,85."""
    return format(d.normalize(), "f").replace(".", ",")


def figure_text(rows, ids, oxide):
    parts = []
    for i in ids:
        r = rows[i]
        if oxide == "MgO":
            parts.append(f"wiersz {i} „{r['name']}” {pl(r['Mg'])} kg Mg/t × 1,658 = {pl(r['MgO'])} kg MgO/t")
        else:
            parts.append(f"wiersz {i} „{r['name']}” {pl(r[oxide])} kg {oxide}/t")
    return "; ".join(parts)


def common_value(rows, ids, oxide):
    values = {rows[i].get(oxide) for i in ids}
    return values.pop() if len(values) == 1 else None


def nutrient_values(base):
    """(table, id, column) -> (value, source) for the P, K, Mg and lime values; `base` holds the
    values of the database without the set: (table, id, column) -> text."""
    rows = uptake_rows()
    out = {}

    def base_number(key):
        t = base.get(key, "")
        return Decimal(t) if t else None

    # Groups: fill the empty K2O and MgO from the rows of the group's crops (kg/t / 10 = kg/dt).
    groups = {}
    for g in range(1, 6):
        groups[g] = {o: base_number(("t_group_culture_all", g, o)) for o in ("P2O5", "K2O", "MgO")}
    for g, ids in GROUP_ROWS.items():
        for oxide in ("K2O", "MgO"):
            if groups[g][oxide] is not None:
                continue
            v = common_value(rows, ids, oxide)
            if v is None:
                continue
            groups[g][oxide] = v / 10
            out[("t_group_culture_all", g, oxide)] = (
                v / 10,
                f"{UPTAKE_SOURCE}: {figure_text(rows, ids, oxide)}; kg/t / 10 = kg/dt (jednostka tabeli grup)",
            )

    # Crops of a group: the crop's uptake over its group's.
    cultures = {}
    for (table, rid, column), text in base.items():
        if table == "t_culture":
            cultures.setdefault(rid, {})[column] = text
    for crop, (ids, why) in UPTAKE_ROWS.items():
        group = int(cultures[crop]["id_group_culture_all"])
        for oxide, column in (("P2O5", "P2O5_coef"), ("K2O", "K2O_coef"), ("MgO", "MgO_coef")):
            if cultures[crop].get(column):
                continue  # the program's own crop correction (the ladder's Mg of maize) stays
            u = common_value(rows, ids, oxide)
            g = groups[group][oxide]
            if u is None or g is None:
                continue
            coef = (u / (10 * g)).quantize(Decimal("0.0001"), rounding=ROUND_HALF_UP)
            source = (f"{UPTAKE_SOURCE}: {figure_text(rows, ids, oxide)}; mnożnik = pobranie uprawy / pobranie "
                      f"grupy {group} = {pl(u)} / (10 × {pl(g)} kg {oxide}/dt) = {pl(coef)} (4 miejsca po przecinku)")
            if why:
                source += f"; dopasowanie: {why}"
            out[("t_culture", crop, column)] = (coef, source)

    # Lime: the source's dose depends on the soil category and pH alone.
    crop_lime = (NO_CORRECTION + " (1): dawka wapna w źródle zależy tylko od kategorii gleby i pH (tabela "
                 "potrzeb wapnowania, " + LIME_SOURCE + "; ../crops/SOURCES.md S5); mnożnika uprawy źródło nie podaje")
    for crop, columns in cultures.items():
        if columns.get("CaO_coef"):
            continue
        if crop in (40, 41, 42):
            out[("t_culture", crop, "CaO_coef")] = (
                None,
                "brak danych: dla użytków zielonych źródło podaje własną tabelę dawek wapna (" + LIME_SOURCE +
                ", użytki zielone), której nie da się wyrazić mnożnikiem dawek gruntów ornych",
            )
        else:
            out[("t_culture", crop, "CaO_coef")] = (Decimal(1), crop_lime)
    for crop, columns in cultures.items():
        if columns.get("id_group_culture_all"):
            continue
        for column in ("P2O5_coef", "K2O_coef", "MgO_coef"):
            if columns.get(column):
                continue
            out[("t_culture", crop, column)] = (
                None,
                "brak danych: uprawa bez grupy pobrania składników (Grupa pobrania składników puste); program liczy pobranie "
                "z grupy, a przypisanie grupy zmieniłoby też bilans azotu",
            )

    # Soil categories: the source's method has no soil-category multiplier.
    soil_pk = (NO_CORRECTION + " (1): w źródle zapotrzebowanie = plon × pobranie × współczynnik klasy zasobności, "
               "bez mnożnika kategorii gleby (" + PRODUCTION_DB + "; ../crops/SOURCES.md: korekty P i K zależą od "
               "klasy zasobności, nie od kategorii gleby)")
    soil_lime = (NO_CORRECTION + " (1): dawka wapna w źródle jest podana dla kategorii gleby i pH (tabela potrzeb "
                 "wapnowania, " + LIME_SOURCE + "); mnożnika kategorii źródło nie podaje")
    soils = sorted({rid for (table, rid, _c) in base if table == "t_soil_category"})
    for soil in soils:
        for column in ("coef_P2O5", "coef_K2O", "coef_MgO"):
            if not base.get(("t_soil_category", soil, column)):
                out[("t_soil_category", soil, column)] = (Decimal(1), soil_pk)
        if soil != 55 and not base.get(("t_soil_category", soil, "coef_CaO")):
            out[("t_soil_category", soil, "coef_CaO")] = (Decimal(1), soil_lime)

    # Magnesium classes: the source's correction is added (kg MgO/ha), not multiplied; only the
    # medium class, whose correction is 0, is a multiplier (1).
    mg_source = ("korekta potrzeb magnezu według klasy zasobności, " + PRODUCTION_DB +
                 ", tabela magnez (klasy): ")
    for cls in range(1, 6):
        for column in ("MgO_g_b_l", "MgO_g_l", "MgO_g_s", "MgO_g_c", "MgO_g_o"):
            if base.get(("t_content_comp", cls, column)):
                continue
            if cls == 3:
                out[("t_content_comp", cls, column)] = (
                    Decimal(1), mg_source + "klasa średnia +0 kg MgO/ha na każdej glebie, czyli mnożnik 1")
            else:
                out[("t_content_comp", cls, column)] = (
                    None, "brak danych: " + mg_source + "poprawka dodawana (+30/+15/−10/−20 kg MgO/ha), nie mnożnik")
    return out


def number(text):
    return float(text) if text.strip() else None


def programme_rows():
    """dump id -> {'name', 'programme_name', 'coef_DJP', 'war_kon', column -> value}"""
    rows = {}
    with open(os.path.join(PROGRAMME, "livestock_programme_2018.csv"), encoding="utf-8") as f:
        for r in csv.DictReader(f):
            i = int(r["dump_animal_id"])
            row = rows.setdefault(i, {"programme_name": r["programme_row_name"].strip() or r["animal_name"],
                                      "coef_DJP": number(r["coef_DJP"]),
                                      "war_kon": number(r["concentration_w"])})
            if r["zentrix_columns"] in PRODUCT_COLUMNS:
                production, content = r["zentrix_columns"].split("/")
                row[production] = number(r["production_per_head_year"])
                row[content] = number(r["n_content"])
    return rows


def animal_values():
    """(type id, column) -> (value, source)"""
    rows = programme_rows()
    out = {}
    for type_id, (candidates, why) in ANIMALS.items():
        columns = set()
        for c in candidates:
            columns.update(k for k in rows[c] if k != "programme_name")
        for column in sorted(columns):
            values = [rows[c].get(column, "absent") for c in candidates]
            if any(v == "absent" for v in values) or len(set(values)) != 1:
                continue  # the candidate rows disagree or one lacks it: nothing is guessed
            value = values[0]
            if column == "war_kon" and value is None:
                value = 0.0  # the programme gives no concentration coefficient for this row
            if value is None:
                continue
            names = ", ".join(f"{c} „{rows[c]['programme_name']}”" for c in candidates)
            source = f"{PROGRAMME_TEXT}, tabela zwierząt, {TRANSCRIPTION}: " + (
                f"wiersz {names}" if len(candidates) == 1 else f"wiersze {names} (ta sama wartość w każdym)")
            if why:
                source += f"; dopasowanie: {why}"
            out[(type_id, column)] = (value, source)
    return out


def notes():
    out = {}
    for name in os.listdir(NOTES):
        table = name[:-4]
        with open(os.path.join(NOTES, name), encoding="utf-8") as f:
            for r in csv.DictReader(f):
                out[(table, int(r["id"]))] = r["source"]
    return out


# The codes of the row notes (../reference/SOURCES.md, ../crops/SOURCES.md, ../livestock/SOURCES.md)
# as the catalogues' tooltips say them: the source in words, not the file that lists it.
SOURCE_WORDS = [
    ("C-SOURCES crops.csv: ", ""),
    ("DESIGN (class name/id)", "nazwa i numer klasy ustalone przy budowie danych"),
    ("DESIGN (wording)", "brzmienie ustalone przy budowie danych"),
    ("PROGRAM", "zasady programu"),
    ("L-S1", "rozporządzenie Dz.U. 2003 nr 4 poz. 44"),
    ("L-S2", "rozporządzenie Dz.U. 2010 nr 213 poz. 1397 (tabela DJP)"),
    ("L-S3", "Program działań 2018 (Dz.U. 2018 poz. 1339), zał. 4, przykład"),
    ("L-S4", "KPODR, „Obrót stada – pojęcia”"),
    ("C-S1", "e-pole.pl, „Program azotanowy – obowiązki dla rolników cz.2” (2019)"),
    ("C-S3", "nawozy.eu, „Zawartość azotu mineralnego w glebie wiosną” (Dz.U. 2020 poz. 243)"),
    ("C-S4", "topagrar.pl, „Pobieranie prób gleby na zawartość azotu”"),
    ("C-S5", "carlos.net.pl, „Zasady ustalania dawki wapnia”"),
    ("C-S6", "politykarolna.eu, „Zakwaszenie gleby? Jak prawidłowo obliczyć dawkę wapna?”"),
    ("C-S7", "probyglebowe.pl, „Liczby graniczne dla określenia potrzeb wapnowania”"),
    ("C-S8", "strefa.agro.pl, „Jak skutecznie oszczędzać przy nawożeniu nie zaniżając plonu” cz. 4"),
    ("C-S9", "nawozy.eu, P. Ochal, „Jak wyliczyć dawkę nawozów fosforowych?” (dane IUNG-PIB)"),
    ("S1", "e-pole.pl, „Program azotanowy – obowiązki dla rolników cz.2” (2019)"),
    ("S2", "IUNG-PIB, „Potrzeby pokarmowe roślin”, jednostkowe pobranie azotu"),
    ("(derived: ", "(wyprowadzone: "),
    ("(derived)", "(wyprowadzone)"),
    ("(max N)", "(dawka maksymalna N)"),
    ("(name)", "(nazwa)"),
]


def source_in_words(note):
    """A row note's codes as words: "C-SOURCES crops.csv: S1; S2" -> "e-pole.pl, …; IUNG-PIB, …"."""
    parts = []
    for part in note.split("; "):
        for code, words in SOURCE_WORDS:
            if part.startswith(code) or code.startswith("("):
                part = part.replace(code, words, 1) if part.startswith(code) else part.replace(code, words)
        parts.append(part)
    return "; ".join(parts)


def text(v):
    if v is None:
        return ""
    return repr(float(v)).rstrip("0").rstrip(".") if "e" not in repr(float(v)) else repr(v)


def main():
    base = sys.argv[1]
    animals = animal_values()
    row_notes = notes()
    out = csv.writer(sys.stdout, lineterminator="\r\n")
    with open(base, encoding="utf-8") as f:
        base_values = {(r[0], int(r[1]), r[3]): r[4] for r in csv.reader(f) if r[1].isdigit()}
    legumes = {rid for (t, rid, c), v in base_values.items() if t == "t_culture" and c == "id_bob" and v == "1"}
    nutrients = nutrient_values(base_values)
    with open(base, encoding="utf-8") as f:
        reader = csv.reader(f)
        out.writerow(next(reader))
        for row in reader:
            table, rid, name, column, value, _ = row
            if table == "zestaw":
                out.writerow([table, "", SET_NAME, "", "", ""])
                continue
            if table == "rocznik":
                out.writerow([table, "", SET_VINTAGE, "", "", ""])
                continue
            rid = int(rid)
            key = (table, rid, column)
            if table == "t_type_animal" and (rid, column) in animals:
                new, source = animals[(rid, column)]
            elif key in OTHER:
                new, source = OTHER[key]
            elif key in nutrients:
                new, source = nutrients[key]
                new = float(new) if new is not None else None
            elif table == "t_culture" and column == "max_daw_n_m" and value == "30" and rid in legumes:
                new, source = 50.0, LEGUME_DOSE
            else:
                new = number(value)
                note = row_notes.get((table, rid), "")
                source = f"dane referencyjne programu: {source_in_words(note)}" if note else \
                    "dane referencyjne programu"
                if new is None:
                    source = "brak danych: " + source
            out.writerow([table, rid, name, column, value if new == number(value) else text(new), source])


if __name__ == "__main__":
    main()
