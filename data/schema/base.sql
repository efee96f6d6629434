-- Zentrix database: the base schema, i.e. every table as it stands before the first
-- step of the upgrade ladder runs (the ladder then adds its own tables and columns).
-- Reference rows are loaded after this script from data/reference/base/<table>.csv,
-- whose headers are the column lists below.
-- Plain SQLite; declared types are INTEGER, REAL and TEXT only.

------------------------------------------------------------------------------------------
-- Clients, farming years and the database settings
------------------------------------------------------------------------------------------

-- The client and farm record, one row per client.
CREATE TABLE t_info (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    name_firm         TEXT,
    code_firm         TEXT,               -- farm identification number, 9 characters
    adress_firm       TEXT,
    code_post         TEXT,
    name_post         TEXT,
    phone             TEXT,
    email             TEXT,
    id_woj            INTEGER,            -- t_Woj.code_woj
    id_pow            INTEGER,            -- t_Pow.code_pow within the voivodeship
    id_place          INTEGER,            -- t_Gmina.id
    id_year           INTEGER,            -- t_year.id, the year the client is worked on
    chk_visible       INTEGER DEFAULT 1,  -- 0 = hidden client
    Ob_mix            INTEGER,
    Pomiot_mix        INTEGER,
    Gnca_mix          INTEGER,
    Odch_mix          INTEGER,
    Ob_s_view         INTEGER,
    chk_full_data     INTEGER,
    GsOb_storage_yard INTEGER,
    coef_ded_ABC      INTEGER,
    D1                INTEGER,
    D2                INTEGER,
    E1                INTEGER,
    E2                INTEGER,
    F1                INTEGER,
    F2                INTEGER,
    id_client         INTEGER,
    id_year_m         INTEGER,
    Tr_view           INTEGER,
    G1                REAL,
    G2                REAL,
    H1                REAL,
    H2                REAL,
    W                 REAL,
    name_pow          TEXT,
    name_gmina        TEXT
);

-- The farming years.
CREATE TABLE t_year (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    year TEXT                                -- e.g. '2024'
);

-- The one-row settings table; prog_ver is the step of the upgrade ladder reached.
CREATE TABLE t_options (
    prog_ver TEXT
);

------------------------------------------------------------------------------------------
-- Herd
------------------------------------------------------------------------------------------

-- The herd turnover, one row per animal type and farm-year.
CREATE TABLE t_obrot_stada (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    id_info          INTEGER,
    id_year          INTEGER,
    id_type_animal   INTEGER,
    stan_na_pocz     INTEGER,
    pr_z_ur          INTEGER,
    pr_z_przek       INTEGER,
    pr_z_zakup       INTEGER,
    pr_razem         INTEGER,
    roz_przek        INTEGER,
    roz_sprzed       INTEGER,
    roz_pad          INTEGER,
    roz_razem        INTEGER,
    stan_na_kon      INTEGER,
    przelotow        REAL,
    Il_mies_grup     REAL,
    stan_sr          REAL,
    col_DJP          REAL,
    gl_ob_col_sr     REAL,
    gl_ob_prod_og    REAL,
    gl_ob_og_v_naw   REAL,
    gl_ob_sr_zaw     REAL,
    pl_ob_col_sr     REAL,
    pl_ob_prod_og    REAL,
    pl_ob_og_v_naw   REAL,
    pl_ob_sr_zaw     REAL,
    pl_ob_g_prod_og  REAL,
    pl_ob_g_og_v_naw REAL,
    pl_ob_g_sr_zaw   REAL,
    bz_col_sr        REAL,
    bz_prod_og       REAL,
    bz_og_v_naw      REAL,
    bz_sr_zaw        REAL,
    so_col_sr        REAL,
    so_prod_og       REAL,
    so_og_v_naw      REAL,
    so_sr_zaw        REAL
);

-- Work table of the herd CSV import: one row per animal and class it stayed in.
CREATE TABLE t_obrot_stada_2 (
    nom_ident      TEXT,
    id_year        INTEGER,  -- a year id
    id_info        INTEGER,  -- a client id
    id_type_animal INTEGER,  -- the class, a t_type_animal id
    stan_na_pocz   INTEGER,
    pr_z_przek     INTEGER,
    pr_z_zakup     INTEGER,
    pr_razem       INTEGER,
    roz_przek      INTEGER,
    roz_sprzed     INTEGER,
    roz_razem      INTEGER,
    stan_na_kon    INTEGER,
    Il_mies_grup   REAL,
    przelotow      REAL,
    stan_sr        REAL,
    col_DJP        REAL
);

-- The raw animal lines of the last herd CSV file read for a farm-year.
CREATE TABLE List_os_3 (
    num_dz    TEXT,
    nm_pr     TEXT,
    num_ident TEXT,
    Gatunek   TEXT,
    data_p    TEXT,
    data_w    TEXT,
    Pl        TEXT,
    Rasa      TEXT,
    Data_r    TEXT,
    id_info   INTEGER,
    id_year   INTEGER
);

-- The farm's natural fertilizers and their balances; id is the fertilizer's identifier
-- within the farm-year (it repeats across farm-years), id_1 the row key.
CREATE TABLE t_list_natural (
    id_1              INTEGER PRIMARY KEY AUTOINCREMENT,
    id                INTEGER NOT NULL,
    id_info           INTEGER,            -- a client id
    id_year           INTEGER,            -- a year id
    name              TEXT,
    col_natural       REAL,
    col_azot          REAL,
    col_Azot_tn       REAL,
    J                 REAL,
    W                 REAL,
    id_natural_fert   INTEGER,
    id_group_ob_przed INTEGER,
    col_P2O5          REAL,
    col_K2O           REAL,
    col_Mg            REAL,
    chk_zakup         INTEGER DEFAULT 0,  -- generated rows are those with both flags 0
    chk_add           INTEGER DEFAULT 0,
    col_inv           REAL,
    col_p             REAL,
    saldo             REAL,
    Proc_saldo        REAL
);

------------------------------------------------------------------------------------------
-- Fertilization plan and register
------------------------------------------------------------------------------------------

-- The agricultural parcels of the fertilization plan.
CREATE TABLE t_plan_nawozovy (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    id_info          INTEGER,
    id_year          INTEGER,
    rol_dz           TEXT,
    nom_dz           TEXT,
    nom_dz_2         TEXT,
    uprawa_file      TEXT,
    pow_h_real       REAL,
    pow_h            REAL,
    id_uprawa        INTEGER,
    plon_t           REAL,
    id_type_plant    INTEGER,
    id_kat_gleby     INTEGER,
    id_z_P2O5        INTEGER,
    id_z_K2O         INTEGER,
    id_z_Mg          INTEGER,
    id_z_pH          INTEGER,
    id_rod_przed     INTEGER,
    id_ob_przed      INTEGER,
    col_tn_przed     REAL,
    Field_1          REAL,
    Field_2          REAL,
    Field_3          REAL,
    Field_4          REAL,
    Field_5          REAL,
    Field_6          REAL,
    Field_7          REAL,
    Field_8          REAL,
    N_bilans         REAL,
    Daw_nn_N_st      REAL,
    Daw_nn_N_pl      REAL,
    Daw_nn_N_all     REAL,
    Daw_nm_N_all     REAL,
    N_nm_rosl        REAL,
    N_nn_s_rosl      REAL,
    N_nn_p_rosl      REAL,
    P2O5_t           REAL,
    K2O_t            REAL,
    MgO_t            REAL,
    CaO_t            REAL,
    all_naw_doz      REAL,
    dawka_naw_min    REAL,
    il_naw_min       REAL,
    pobranie_plon_kg REAL,
    zap_n_pokr       REAL,
    il_naw_mineral   REAL,
    Field_txt_1      TEXT,
    Field_txt_2      TEXT,
    Field_txt_3      TEXT,
    Field_int_1      INTEGER,
    Field_int_2      INTEGER,
    Field_int_3      INTEGER,
    Field_real_1     REAL,
    Field_real_2     REAL,
    Field_real_3     REAL
);

-- Natural-fertilizer applications on a parcel.
CREATE TABLE t_plan_nawozovy_natural_detail (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    id_plan_nawozovy   INTEGER,
    data_add_natural   TEXT,     -- dd.mm.yyyy
    id_term            INTEGER,
    id_naw_natural     INTEGER,  -- t_list_natural.id within the farm-year
    col_naw_natur_tn   REAL,
    chk_full_data      INTEGER,
    chk_fact_data      INTEGER,
    col_naw_natur_Azot REAL,
    col_naw_natur_coef REAL,
    col_nn_s_rosl      REAL
);

-- Mineral-fertilizer applications on a parcel.
CREATE TABLE t_plan_nawozovy_mineral_detail (
    id                     INTEGER PRIMARY KEY AUTOINCREMENT,
    id_plan_nawozovy       INTEGER,
    data_add_mineral       TEXT,     -- dd.mm.yyyy
    id_naw_mineral         INTEGER,  -- t_list_mineral_nitr_fert.id
    col_naw_mineral_tn_ga  REAL,
    col_naw_mineral_tn_pow REAL,
    id_term                INTEGER,
    chk_full_data          INTEGER,
    chk_fact_data          INTEGER,
    col_naw_mineral_coef   REAL,
    col_nm_s_rosl          REAL
);

-- The farm's mineral fertilizers and their balances (contents per 100 kg).
CREATE TABLE t_list_mineral_nitr_fert (
    id                     INTEGER PRIMARY KEY AUTOINCREMENT,
    Name                   TEXT,
    Comments               TEXT,
    N                      REAL,
    K20                    REAL,
    Mg                     REAL,
    P2O5                   REAL,
    Fertilizer_consumption REAL,
    price                  REAL,
    col                    REAL,
    data_buy               TEXT,
    saller_name            TEXT,
    id_year                INTEGER,
    id_info                INTEGER,
    col_inv                REAL,
    saldo                  REAL,
    Proc_saldo             REAL
);

-- Staging table of the parcel CSV import: one row per cadastral parcel of the last file.
CREATE TABLE load_csv (
    a1 TEXT,
    a2 TEXT,
    a3 TEXT,
    a4 TEXT,
    a5 TEXT,
    a6 TEXT
);

------------------------------------------------------------------------------------------
-- Contracts for natural fertilizer
------------------------------------------------------------------------------------------

-- Contract headers; AUTOINCREMENT so that sqlite_sequence holds the last number issued.
CREATE TABLE t_contract (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    id_info       INTEGER,
    id_year       INTEGER,
    nom_contract  TEXT,
    data_contract TEXT,
    type_contract INTEGER,
    ident_saller  TEXT,
    ident_client  TEXT,
    name_client   TEXT,
    adr_client    TEXT,
    sale          REAL,
    way_sale      TEXT
);

-- Contract lines; id_contract is negative while the contract is not saved yet.
CREATE TABLE t_contract_detail (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    id_contract   INTEGER,
    id_year       INTEGER,
    id_naw        INTEGER,  -- t_list_natural.id within the farm-year
    col_naw       REAL,
    col_N         REAL,
    col_naw_j     REAL,
    col_naw_w     REAL,
    sale_data_beg TEXT,     -- dd.mm.yyyy
    sale_data_end TEXT      -- dd.mm.yyyy
);

------------------------------------------------------------------------------------------
-- Reference tables
------------------------------------------------------------------------------------------

-- Animal groups.
CREATE TABLE t_group_animal (
    id                       INTEGER PRIMARY KEY AUTOINCREMENT,
    name                     TEXT,
    id_container_volume_coef INTEGER,
    chk_pom_odch             INTEGER,  -- 1 = litter-free output is droppings/excrement, 0 = slurry
    od_type                  INTEGER,  -- 3 = poultry droppings, 1 or 2 = excrement
    id_term_s                INTEGER   -- t_nitr_fert_by_time.id
);

-- Animal types with their per-head coefficients.
CREATE TABLE t_type_animal (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    id_group_animal INTEGER,
    name            TEXT,
    coef_DJP        REAL,
    time_p          REAL,
    gl_ob_prod_sz   REAL,
    gl_ob_zaw       REAL,
    pl_ob_prod_sz   REAL,
    pl_ob_zaw       REAL,
    pl_ob_g_prod_sz REAL,
    pl_ob_g_zaw     REAL,
    bz_gpo_sz       REAL,
    bz_gpo_zaw      REAL,
    So_od_prod_sz   REAL,
    So_od_zaw       REAL,
    G_c             INTEGER,
    P_c             INTEGER,
    Bz_c            INTEGER,
    So_c            INTEGER,
    war_kon         REAL
);

-- Kinds of natural fertilizer.
CREATE TABLE t_natural_fert (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT
);

-- Nitrogen fertilizer equivalents of natural fertilizers by season.
CREATE TABLE t_nitr_fert_by_time (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    name_ist_nitr      TEXT,
    id_natural_fert    INTEGER,
    term_autumn_Ob     REAL,
    term_autumn_G_P_Od REAL,
    term_autumn_Gn     REAL,
    term_autumn_Fr_s   REAL,
    term_autumn_Fr_c   REAL,
    term_autumn_I      REAL,
    term_spring_Ob     REAL,
    term_spring_G_P_Od REAL,
    term_spring_Gn     REAL,
    term_spring_Fr_s   REAL,
    term_spring_Fr_c   REAL,
    term_spring_I      REAL
);

-- Groups of natural fertilizer with the release coefficients for the previous crop.
CREATE TABLE t_group_ob_przed (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    name      TEXT,
    N_coef    REAL,
    P2O5_coef REAL,
    K2O_coef  REAL,
    MgO       REAL
);

-- Storage coefficients by animal-group class.
CREATE TABLE t_container_volume_coef (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    coef_po         REAL,
    coef_ZnGke      REAL,
    coef_ZnGce      REAL,
    coef_ZnGke_drob REAL,
    A               REAL,
    B               REAL,
    C               REAL,
    D               REAL,
    E               REAL,
    F               REAL
);

-- Crops of the regulation's list; ids are the crop codes, never generated.
CREATE TABLE t_culture (
    id                   INTEGER PRIMARY KEY,
    uprawa               TEXT,
    max_daw_n_m          REAL,
    max_daw_m            REAL,
    pobr_skladnik        REAL,
    max_plon             REAL,
    redukcja             REAL,
    id_bob               INTEGER,
    id_group_cultur      INTEGER,
    id_group_culture_all INTEGER,
    P2O5_coef            REAL,
    K2O_coef             REAL,
    MgO_coef             REAL,
    CaO_coef             REAL
);

-- Unit nitrogen uptake.
CREATE TABLE t_cultur (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    Name      TEXT,
    coef      REAL,
    coef_j_oz REAL
);

-- Crop groups.
CREATE TABLE t_group_culture (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT
);

-- Nutrient uptake by crop group (per 100 kg of yield).
CREATE TABLE t_group_culture_all (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    N    REAL,
    P2O5 REAL,
    K2O  REAL,
    MgO  REAL
);

-- Kinds of plant: winter, spring, perennial.
CREATE TABLE t_type_plant (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    res  REAL
);

-- Soil categories.
CREATE TABLE t_soil_category (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    name      TEXT,
    res       REAL,
    coef_n    REAL,
    coef_P2O5 REAL,
    coef_K2O  REAL,
    coef_MgO  REAL,
    coef_CaO  REAL,
    coef_calc REAL
);

-- Soil nutrient content classes.
CREATE TABLE t_content_comp (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    name      TEXT,
    res       REAL,
    P2O5_coef REAL,
    K2O_coef  REAL,
    MgO_g_b_l REAL,
    MgO_g_l   REAL,
    MgO_g_s   REAL,
    MgO_g_c   REAL,
    MgO_g_o   REAL
);

-- Soil pH classes with the lime requirement by soil texture.
CREATE TABLE t_type_acidity (
    id    INTEGER PRIMARY KEY AUTOINCREMENT,
    name  TEXT,
    g_b_l REAL,
    g_l   REAL,
    g_s   REAL,
    g_c   REAL,
    res   REAL,
    g_org REAL
);

-- Maximum nitrogen doses from all sources by crop.
CREATE TABLE t_max_n_all (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    id_group_cult       INTEGER,
    name                TEXT,
    max_n_mineral_natur REAL,
    max_n_natur         REAL,
    unit_n              REAL,
    max_res             REAL
);

-- Previous crops and the nitrogen they leave, kg N/ha.
CREATE TABLE t_quantity_n_after_legumes (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    name     TEXT,
    quantity INTEGER
);

-- Application terms: 1 autumn, 2 spring.
CREATE TABLE t_term (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    name_term TEXT
);

-- Voivodeships.
CREATE TABLE t_Woj (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    name_woj TEXT,
    code_woj INTEGER
);

-- Districts.
CREATE TABLE t_Pow (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    name     TEXT,
    code_woj INTEGER,
    code_pow INTEGER
);

-- Communes.
CREATE TABLE t_Gmina (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    Name        TEXT,
    Code        TEXT,
    code_woj    INTEGER,
    code_pow    INTEGER,
    code_gmina  INTEGER,
    code_gmina2 INTEGER,
    date_beg    TEXT,     -- dd.mm
    date_end    TEXT,     -- dd.mm
    id_woj      INTEGER,
    id_pow      INTEGER,
    Woj         INTEGER
);

-- Catalogue of natural fertilizers (contents per t or m3).
CREATE TABLE t_list_natural_sprav (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    name              TEXT,
    N                 REAL,
    P                 REAL,
    K2O               REAL,
    MgO               REAL,
    id_natural_fert   INTEGER,
    id_group_ob_przed INTEGER,
    id_term           INTEGER,
    id_group_animals  INTEGER,
    id_type           INTEGER
);

-- Catalogue of mineral fertilizers (contents per 100 kg; K20 is spelt with a zero).
CREATE TABLE t_list_mineral_sprav (
    id                     INTEGER PRIMARY KEY AUTOINCREMENT,
    Name                   TEXT,
    N                      REAL,
    P2O5                   REAL,
    K20                    REAL,
    Mg                     REAL,
    Fertilizer_consumption TEXT,
    Comments               TEXT
);

INSERT INTO t_options (prog_ver) VALUES ('');

-- The contract numbers are read from the engine's sequence table: it has the contract row from
-- the start (0 = no contract issued yet).
INSERT INTO sqlite_sequence (name, seq) VALUES ('t_contract', 0);
