-- A small farm for the printed documents: client 501 on the farming year 2024 (t_year.id 10),
-- a herd of two rows, three parcels with natural and mineral applications, the natural and
-- mineral fertilizer lists, the storage sizing and two contracts (12/2024 with one line,
-- 13/2024 with two). The figures are chosen so that each document shows known numbers.
INSERT INTO t_info (id, name_firm, code_firm, adress_firm, code_post, name_post, id_woj, id_pow, id_place, id_year, chk_visible)
VALUES (501, 'Gospodarstwo Rolne Żółkiewski', '061234567', 'Łąkowa 12, Śliwno', '62-045', 'Pniewy', 2, 1, 1, 10, 1);

INSERT INTO t_obrot_stada (id, id_info, id_year, id_type_animal, stan_na_pocz, pr_razem, roz_razem, stan_na_kon, stan_sr, col_DJP,
  gl_ob_col_sr, gl_ob_prod_og, gl_ob_og_v_naw, pl_ob_col_sr, pl_ob_prod_og, pl_ob_og_v_naw, pl_ob_g_prod_og, pl_ob_g_og_v_naw,
  bz_col_sr, bz_prod_og, bz_og_v_naw, so_col_sr, so_prod_og, so_og_v_naw)
VALUES (9001, 501, 10, 3, 20, 4, 2, 22, 21.5, 21.5, 21.5, 236.5, 1182.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
       (9002, 501, 10, 5, 10, 2, 4, 8, 9.25, 7.4, 0, 0, 0, 0, 0, 0, 0, 0, 9.25, 111.37, 487.33, 0, 0, 0);

INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_azot, col_Azot_tn, J, W, id_group_ob_przed,
  col_P2O5, col_K2O, col_Mg, col_CaO, chk_zakup, chk_add, col_inv, col_p, saldo, Proc_saldo)
VALUES (11001, 501, 10, 'Obornik bydlęcy', 236.5, 1182.5, 5.0, 0.3, 0.5, 3, 3.0, 7.0, 1.5, 4.0, 0, 0, 120.0, 50.0, 66.5, 71.9),
       (14005, 501, 10, 'Gnojowica bydlęca', 111.37, 487.33, 4.38, 0.4, 0.6, 4, 1.8, 5.0, 0.9, 1.2, 0, 0, 60.0, 30.0, 21.37, 80.8),
       (912345, 501, 10, 'Pomiot kurzy zakupiony', 10.0, 250.0, 25.0, 0.5, 0.7, 1, 20.0, 15.0, 5.0, 30.0, 1, 0, 0.0, 0.0, 10.0, 0.0),
       (40001, 501, 10, 'Wymieszanie nawozu z glebą', 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, 0, 0, 0, NULL, NULL, NULL, NULL);

INSERT INTO t_list_mineral_nitr_fert (id, id_info, id_year, Name, N, K20, Mg, P2O5, CaO, col, col_inv, saldo, Proc_saldo)
VALUES (7001, 501, 10, 'Saletra amonowa 34%', 34.0, 0.0, 0.0, 0.0, 0.0, 2000.0, 1250.0, 750.0, 62.5),
       (7002, 501, 10, 'Polifoska 6', 6.0, 30.0, 0.0, 20.0, 0.0, 1500.0, 900.0, 600.0, 60.0),
       (7003, 501, 10, 'Wapno nawozowe węglanowe', 0.0, 0.0, 0.0, 0.0, 50.0, 5000.0, 3000.0, 2000.0, 60.0);

-- Parcel 1 carries 172.5 kg N/ha from natural fertilizers: the register check finds it.
INSERT INTO t_plan_nawozovy (id, id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t, id_type_plant, id_kat_gleby,
  id_z_P2O5, id_z_K2O, id_z_Mg, id_z_pH, id_rod_przed, id_ob_przed, col_tn_przed,
  Field_1, Field_2, Field_3, Field_4, Field_5, Field_6, Field_7, Field_8, N_bilans,
  Daw_nn_N_st, Daw_nn_N_pl, Daw_nn_N_all, Daw_nm_N_all, N_nm_rosl, N_nn_s_rosl, N_nn_p_rosl,
  P2O5_t, K2O_t, MgO_t, CaO_t, rn_p_P2O5, rn_p_K2O, rn_p_Mg, rn_p_CaO)
VALUES (8001, 501, 10, 'A', '123/4, 125', 10.5, 10.0, 1, 7.5, 1, 3, 3, 3, 3, 3, 1, 11001, 20.0,
        40.0, 180.0, 200.0, 90.0, 55.0, 125.0, 1250.0, 96.4, -12.5,
        100.0, 72.5, 172.5, 68.0, 61.2, 30.0, 29.0, 75.0, 120.0, 25.0, 1.5, 80.0, 58.33, 60.0, 30.0),
       (8002, 501, 10, 'B', '88/1', 4.25, 4.25, 6, 6.0, 1, 2, 2, 2, 2, 2, NULL, NULL, NULL,
        35.0, 150.0, 170.0, 88.24, 35.0, 115.0, 488.75, 52.17, 4.1,
        0.0, 0.0, 0.0, 40.8, 36.72, 0.0, 0.0, 62.5, 90.0, 20.0, 0.0, 96.0, 100.0, 0.0, 0.0),
       (8003, 501, 10, 'C', '90', 2.0, 2.0, 3, 5.0, 2, 3, 3, 3, 3, 3, NULL, NULL, NULL,
        38.0, 120.0, 150.0, 80.0, 38.0, 82.0, 164.0, 0.0, 0.0,
        0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 50.0, 70.0, 15.0, 0.0, 0.0, 0.0, 0.0, 0.0);

INSERT INTO t_plan_nawozovy_natural_detail (id, id_plan_nawozovy, data_add_natural, id_term, id_naw_natural, col_naw_natur_tn, chk_full_data, chk_fact_data)
VALUES (6001, 8001, '15.03.2024', 2, 11001, 20.0, 1, 1),
       (6002, 8001, '10.04.2024', 2, 14005, 16.55, 0, 0);
INSERT INTO t_plan_nawozovy_mineral_detail (id, id_plan_nawozovy, data_add_mineral, id_naw_mineral, col_naw_mineral_tn_ga, col_naw_mineral_tn_pow, id_term, chk_full_data, chk_fact_data)
VALUES (5001, 8001, '20.04.2024', 7001, 200.0, 2000.0, 2, 1, 0),
       (5002, 8002, '05.09.2023', 7002, 200.0, 850.0, 1, 0, 0);

INSERT INTO t_plita_obornika (id, id_info, id_year, chk_1, chk_2, chk_4, chk_5, chk_6, chk_7, chk_9, W, G2, G3, H1, H3, U1, U2, U3,
  X1_1, X1_2, X1_3, X1_4, X1_5, X1_6, X1_7, X1_8, X1_9, X1_10, X1_11, X1_12, X1_13, X1_14, X1_15, X_16, X_17, X_18, T_1)
VALUES (3001, 501, 10, 1, 0, 1, 0, 0, 1, 1, 2.0, 0, 0, 0, 0, 10, 10, 0,
        28.9, 0, 7.4, 3.5, 0, 4.0, 101.15, 0, 29.6, 98.55, 0, 25.31, 88.7, 0, 22.78, 111.3, NULL, 40.5,
        'Zbiornik na gnojowicę: dla zwierząt, dla których dane referencyjne nie podają pojemności na 1 DJP (poza bydłem), pojemność to roczna produkcja gnojowicy tych zwierząt z obrotu stada; wynik „na 6 miesięcy” to produkcja z 6 miesięcy, jak wymaga program działań.');

INSERT INTO t_contract (id, id_info, id_year, nom_contract, data_contract, ident_saller, ident_client, name_client, adr_client, way_sale)
VALUES (7101, 501, 10, '12/2024', '02.01.2024', 'ABC123456', 'DEF654321', 'JAN NOWAK', 'Zielona 3, 62-045 Pniewy', 'przelew w ciągu 14 dni'),
       (7102, 501, 10, '13/2024', '15.02.2024', 'ABC123456', 'XYZ111222', 'ANNA WIŚNIEWSKA', 'Polna 8, 64-500 Szamotuły', 'gotówka');
INSERT INTO t_contract_detail (id, id_contract, id_year, id_naw, col_naw, col_N, sale_data_beg, sale_data_end)
VALUES (7201, 7101, 10, 11001, 50.0, 5.0, '01.07.2023', '30.06.2024'),
       (7202, 7102, 10, 14005, 20.0, 4.38, '01.07.2023', '30.06.2024'),
       (7203, 7102, 10, 14005, 10.0, 4.38, '01.10.2023', '31.03.2024');
