-- Fertilization plan: one row per agricultural parcel of the farm-year with the crop, yield, soil,
-- previous crop, the nitrogen figures (mineral N in spring, requirement, maximum and allowed doses)
-- and the P2O5, K2O, MgO and CaO requirements; farm totals (tot_...) on every row. A figure the
-- parcel recalculation could not compute prints "brak danych". A requirement above the maximum
-- dose gives over_max, the line that names the maximum (the allowed dose is not held to it).
-- no_correction names the soil and crop multipliers of a computed P, K, MgO or CaO requirement
-- that the coefficient set gives as 1 "bez korekty" and the adviser has not changed.
WITH f AS (
  SELECT i.code_firm AS code_firm, i.name_firm AS name_firm,
         trim(coalesce(i.adress_firm, '') || ', ' || trim(coalesce(i.code_post, '') || ' ' || coalesce(i.name_post, '')), ', ') AS farm_address,
         (SELECT year FROM t_year WHERE id = :D) AS year,
         coalesce((SELECT 'Współczynniki: ' || set_name || ' (' || set_vintage || '); zmienione przez doradcę: ' || set_changed
                   FROM t_figures_state WHERE id_info = :I AND id_year = :D AND computed_at IS NOT NULL),
                  (SELECT 'Współczynniki: ' || name || ' (' || vintage || '); zmienione przez doradcę: ' || changed
                   FROM t_coef_set WHERE id = 1), 'Współczynniki: brak danych o zestawie') AS coef_set
  FROM t_info i WHERE i.id = :I),
p AS (SELECT * FROM t_plan_nawozovy WHERE id_info = :I AND id_year = :D),
tot AS (
  SELECT count(*) AS tot_parcels,
         round(sum(coalesce(pow_h_real, 0)), 2) + 0.0 AS tot_pow_h_real,
         round(sum(coalesce(pow_h, 0)), 2) + 0.0 AS tot_pow_h,
         CASE WHEN count(Field_7) < count(*) THEN 'brak danych' ELSE round(sum(Field_7), 2) + 0.0 END AS tot_N,
         CASE WHEN count(P2O5_t) < count(*) THEN 'brak danych' ELSE round(sum(P2O5_t * coalesce(pow_h, 0)), 2) + 0.0 END AS tot_P2O5,
         CASE WHEN count(K2O_t) < count(*) THEN 'brak danych' ELSE round(sum(K2O_t * coalesce(pow_h, 0)), 2) + 0.0 END AS tot_K2O,
         CASE WHEN count(MgO_t) < count(*) THEN 'brak danych' ELSE round(sum(MgO_t * coalesce(pow_h, 0)), 2) + 0.0 END AS tot_MgO,
         CASE WHEN count(CaO_t) < count(*) THEN 'brak danych' ELSE round(sum(CaO_t * coalesce(pow_h, 0)), 2) + 0.0 END AS tot_CaO
  FROM p),
used AS (
  SELECT v.col AS col
  FROM p JOIN t_coef_value v
    ON (v.tab = 't_soil_category' AND v.row_id = p.id_kat_gleby) OR (v.tab = 't_culture' AND v.row_id = p.id_uprawa)
  LEFT JOIN t_soil_category s ON v.tab = 't_soil_category' AND s.id = v.row_id
  LEFT JOIN t_culture c ON v.tab = 't_culture' AND c.id = v.row_id
  WHERE v.source LIKE 'bez korekty%'
    AND v.value = CASE v.col WHEN 'coef_P2O5' THEN s.coef_P2O5 WHEN 'coef_K2O' THEN s.coef_K2O
                             WHEN 'coef_MgO' THEN s.coef_MgO WHEN 'coef_CaO' THEN s.coef_CaO
                             WHEN 'P2O5_coef' THEN c.P2O5_coef WHEN 'K2O_coef' THEN c.K2O_coef
                             WHEN 'MgO_coef' THEN c.MgO_coef WHEN 'CaO_coef' THEN c.CaO_coef END
    AND CASE WHEN v.col IN ('coef_P2O5', 'P2O5_coef') THEN p.P2O5_t WHEN v.col IN ('coef_K2O', 'K2O_coef') THEN p.K2O_t
             WHEN v.col IN ('coef_MgO', 'MgO_coef') THEN p.MgO_t WHEN v.col IN ('coef_CaO', 'CaO_coef') THEN p.CaO_t
        END IS NOT NULL),
nc AS (
  SELECT max(col IN ('coef_P2O5', 'coef_K2O')) AS pk_s, max(col IN ('P2O5_coef', 'K2O_coef')) AS pk_c,
         max(col = 'coef_MgO') AS mg_s, max(col = 'MgO_coef') AS mg_c,
         max(col = 'coef_CaO') AS ca_s, max(col = 'CaO_coef') AS ca_c
  FROM used),
ncw AS (
  SELECT CASE WHEN pk_s AND pk_c THEN 'gleby i uprawy' WHEN pk_s THEN 'gleby' WHEN pk_c THEN 'uprawy' END AS pk,
         CASE WHEN mg_s AND mg_c THEN 'gleby i uprawy' WHEN mg_s THEN 'gleby' WHEN mg_c THEN 'uprawy' END AS mg,
         CASE WHEN ca_s AND ca_c THEN 'gleby i uprawy' WHEN ca_s THEN 'gleby' WHEN ca_c THEN 'uprawy' END AS ca
  FROM nc),
nct AS (
  SELECT nullif(rtrim(coalesce('P, K: bez korekty dla ' || pk || '; ', '') ||
                      coalesce('MgO: bez korekty dla ' || mg || '; ', '') ||
                      coalesce('CaO: bez korekty dla ' || ca || '; ', ''), '; '), '') AS no_correction
  FROM ncw)
SELECT f.code_firm AS code_firm, f.name_firm AS name_firm, f.farm_address AS farm_address, f.year AS year, f.coef_set AS coef_set, nct.no_correction AS no_correction,
       p.id AS id, coalesce(p.rol_dz, '') AS rol_dz, coalesce(p.nom_dz, '') AS nom_dz,
       p.pow_h_real + 0.0 AS pow_h_real, p.pow_h + 0.0 AS pow_h,
       coalesce(c.uprawa, p.uprawa_file, '') AS uprawa, coalesce(tp.name, '') AS type_plant,
       p.plon_t + 0.0 AS plon_t,
       coalesce(sc.name, '') AS kat_gleby, coalesce(rtrim(ph.name, '`'), '') AS Kwas_pH,
       coalesce(zp.name, '') AS Zaw_P2O5, coalesce(zk.name, '') AS Zaw_K2O, coalesce(zm.name, '') AS Zaw_Mg,
       coalesce(rp.name, '') AS rod_przed, coalesce(ln.name, '') AS ob_przed, p.col_tn_przed + 0.0 AS col_tn_przed,
       coalesce(p.Field_1 + 0.0, 'brak danych') AS Field_1,
       coalesce(p.Field_2 + 0.0, 'brak danych') AS Field_2,
       coalesce(p.Field_3 + 0.0, 'brak danych') AS Field_3,
       coalesce(p.Field_6 + 0.0, 'brak danych') AS Field_6,
       coalesce(p.Field_7 + 0.0, 'brak danych') AS Field_7,
       CASE WHEN p.Field_2 > p.Field_3
            THEN 'Zapotrzebowanie na azot ' || polish_number(p.Field_2, 2) ||
                 ' kg N/ha przekracza dawkę maksymalną ' || polish_number(p.Field_3, 2) ||
                 ' kg N/ha' || coalesce(' (' || polish_number(p.Field_4, 2) || ' %)', '') ||
                 ': sprawdź planowany plon.'
       END AS over_max,
       coalesce(p.P2O5_t + 0.0, 'brak danych') AS P2O5_t,
       coalesce(p.K2O_t + 0.0, 'brak danych') AS K2O_t,
       coalesce(p.MgO_t + 0.0, 'brak danych') AS MgO_t,
       coalesce(p.CaO_t + 0.0, 'brak danych') AS CaO_t,
       tot.tot_parcels AS tot_parcels, polish_plural(tot.tot_parcels, 'działka', 'działki', 'działek') AS tot_parcels_noun,
       tot.tot_pow_h_real AS tot_pow_h_real, tot.tot_pow_h AS tot_pow_h,
       tot.tot_N AS tot_N, tot.tot_P2O5 AS tot_P2O5, tot.tot_K2O AS tot_K2O, tot.tot_MgO AS tot_MgO, tot.tot_CaO AS tot_CaO
FROM p CROSS JOIN f CROSS JOIN tot CROSS JOIN nct
LEFT JOIN t_culture c ON c.id = p.id_uprawa
LEFT JOIN t_type_plant tp ON tp.id = p.id_type_plant
LEFT JOIN t_soil_category sc ON sc.id = p.id_kat_gleby
LEFT JOIN t_type_acidity ph ON ph.id = p.id_z_pH
LEFT JOIN t_content_comp zp ON zp.id = p.id_z_P2O5
LEFT JOIN t_content_comp zk ON zk.id = p.id_z_K2O
LEFT JOIN t_content_comp zm ON zm.id = p.id_z_Mg
LEFT JOIN t_quantity_n_after_legumes rp ON rp.id = p.id_rod_przed
LEFT JOIN t_list_natural ln ON ln.id = p.id_ob_przed AND ln.id_info = p.id_info AND ln.id_year = p.id_year
ORDER BY p.id
