-- Fertilization register: one row per application (natural and mineral) of every parcel of the
-- farm-year, grouped by parcel (column grp); a parcel without applications gives one row without
-- one. The date is printed in full or as its month, as the application's flag says. Per parcel:
-- the nitrogen from natural fertilizers per hectare against the limit of 170 kg N/ha, from
-- mineral fertilizers, and the coverage of the requirement.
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
a AS (
  SELECT d.id_plan_nawozovy AS pid, 1 AS kind, d.id AS aid, d.data_add_natural AS dt, d.chk_full_data AS full_date,
         d.id_term AS id_term, n.name AS naw, 't lub m3/ha' AS unit,
         d.col_naw_natur_tn AS dose_ha, d.col_naw_natur_tn * p.pow_h AS dose_parcel,
         d.col_naw_natur_tn * n.col_Azot_tn AS n_ha
  FROM t_plan_nawozovy_natural_detail d
  JOIN p ON p.id = d.id_plan_nawozovy
  LEFT JOIN t_list_natural n ON n.id = d.id_naw_natural AND n.id_info = p.id_info AND n.id_year = p.id_year
  UNION ALL
  SELECT d.id_plan_nawozovy, 2, d.id, d.data_add_mineral, d.chk_full_data, d.id_term, m.Name, 'kg/ha',
         d.col_naw_mineral_tn_ga, coalesce(d.col_naw_mineral_tn_pow, d.col_naw_mineral_tn_ga * p.pow_h),
         d.col_naw_mineral_tn_ga * m.N / 100
  FROM t_plan_nawozovy_mineral_detail d
  JOIN p ON p.id = d.id_plan_nawozovy
  LEFT JOIN t_list_mineral_nitr_fert m ON m.id = d.id_naw_mineral)
SELECT f.code_firm AS code_firm, f.name_firm AS name_firm, f.farm_address AS farm_address, f.year AS year, f.coef_set AS coef_set,
       p.id AS grp, coalesce(p.rol_dz, '') AS rol_dz, coalesce(p.nom_dz, '') AS nom_dz, p.pow_h + 0.0 AS pow_h,
       coalesce(c.uprawa, p.uprawa_file, '') AS uprawa, p.plon_t + 0.0 AS plon_t,
       coalesce(p.Daw_nn_N_all + 0.0, 'brak danych') AS Daw_nn_N_all,
       CASE WHEN p.Daw_nn_N_all > 170 THEN 1 ELSE 0 END AS over_170,
       coalesce(p.Daw_nm_N_all + 0.0, 'brak danych') AS Daw_nm_N_all,
       CASE WHEN p.Daw_nn_N_all IS NULL THEN 0 ELSE 1 END AS nn_known,
       CASE WHEN p.Daw_nm_N_all IS NULL THEN 0 ELSE 1 END AS nm_known,
       CASE WHEN p.Field_8 IS NULL THEN 0 ELSE 1 END AS f8_known,
       coalesce(p.Field_6 + 0.0, 'brak danych') AS Field_6,
       coalesce(p.Field_8 + 0.0, 'brak danych') AS Field_8,
       CASE WHEN p.Field_8 > 100 OR (p.Field_6 = 0 AND p.Field_8 > 0.01) THEN 1 ELSE 0 END AS over_100,
       CASE WHEN a.aid IS NULL THEN 0 ELSE 1 END AS has_application,
       CASE a.kind WHEN 1 THEN 'naturalny' WHEN 2 THEN 'mineralny' ELSE '' END AS rodzaj,
       CASE WHEN a.dt IS NULL THEN ''
            WHEN a.full_date = 1 THEN a.dt
            ELSE CASE substr(a.dt, 4, 2) WHEN '01' THEN 'styczeń' WHEN '02' THEN 'luty' WHEN '03' THEN 'marzec'
                   WHEN '04' THEN 'kwiecień' WHEN '05' THEN 'maj' WHEN '06' THEN 'czerwiec' WHEN '07' THEN 'lipiec'
                   WHEN '08' THEN 'sierpień' WHEN '09' THEN 'wrzesień' WHEN '10' THEN 'październik'
                   WHEN '11' THEN 'listopad' WHEN '12' THEN 'grudzień' ELSE '' END || ' ' || substr(a.dt, 7, 4) END AS data,
       coalesce(t.name_term, '') AS termin,
       coalesce(a.naw, '') AS nawoz, coalesce(a.unit, '') AS jednostka,
       a.dose_ha + 0.0 AS dose_ha, a.dose_parcel + 0.0 AS dose_parcel,
       CASE WHEN a.aid IS NULL THEN NULL ELSE coalesce(round(a.n_ha, 2) + 0.0, 'brak danych') END AS n_ha
FROM p CROSS JOIN f
LEFT JOIN a ON a.pid = p.id
LEFT JOIN t_term t ON t.id = a.id_term
LEFT JOIN t_culture c ON c.id = p.id_uprawa
ORDER BY p.id, substr(a.dt, 7, 4) || substr(a.dt, 4, 2) || substr(a.dt, 1, 2), a.kind, a.aid
