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
for crop in (40, 41, 42):
    OTHER[("t_culture", crop, "pobr_skladnik")] = (
        4.0,
        "pobranie azotu: wiersz 243 „Łąki - użytek zielony” 4,0 kg N/t, " + PRODUCTION_DB,
    )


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
        legumes = {int(r[1]) for r in csv.reader(f) if r[0] == "t_culture" and r[3] == "id_bob" and r[4] == "1"}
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
            elif table == "t_culture" and column == "max_daw_n_m" and value == "30" and rid in legumes:
                new, source = 50.0, LEGUME_DOSE
            else:
                new = number(value)
                note = row_notes.get((table, rid), "")
                source = f"dane referencyjne programu (data/reference/notes/{table}.csv: {note})" if note else \
                    "dane referencyjne programu (data/reference)"
                if new is None:
                    source = "brak danych: " + source
            out.writerow([table, rid, name, column, value if new == number(value) else text(new), source])


if __name__ == "__main__":
    main()
