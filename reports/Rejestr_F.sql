-- Rejestr fosforu: per parcel of the farm-year the requirement of P2O5 (kg P2O5/ha), each
-- application (natural and mineral) with the fertilizer's content of P2O5 and the P2O5 it brings
-- per hectare, the sum per parcel and the coverage percentage of the register. Grouped by parcel
-- (column grp); a parcel without applications gives one row without one.
WITH f AS (
  SELECT i.code_firm AS code_firm, i.name_firm AS name_firm,
         trim(coalesce(i.adress_firm, '') || ', ' || trim(coalesce(i.code_post, '') || ' ' || coalesce(i.name_post, '')), ', ') AS farm_address,
         (SELECT year FROM t_year WHERE id = :D) AS year
  FROM t_info i WHERE i.id = :I),
p AS (SELECT * FROM t_plan_nawozovy WHERE id_info = :I AND id_year = :D),
a AS (
  SELECT d.id_plan_nawozovy AS pid, 1 AS kind, d.id AS aid, d.data_add_natural AS dt, d.chk_full_data AS full_date,
         d.id_term AS id_term, n.name AS naw, d.col_naw_natur_tn AS dose_ha, 't lub m3/ha' AS dose_unit,
         n.col_P2O5 AS content, 'kg/t lub m3' AS content_unit, d.col_naw_natur_tn * n.col_P2O5 AS amount_ha
  FROM t_plan_nawozovy_natural_detail d
  JOIN p ON p.id = d.id_plan_nawozovy
  LEFT JOIN t_list_natural n ON n.id = d.id_naw_natural AND n.id_info = p.id_info AND n.id_year = p.id_year
  UNION ALL
  SELECT d.id_plan_nawozovy, 2, d.id, d.data_add_mineral, d.chk_full_data, d.id_term, m.Name, d.col_naw_mineral_tn_ga, 'kg/ha',
         m.P2O5, 'kg/100 kg', d.col_naw_mineral_tn_ga * m.P2O5 / 100
  FROM t_plan_nawozovy_mineral_detail d
  JOIN p ON p.id = d.id_plan_nawozovy
  LEFT JOIN t_list_mineral_nitr_fert m ON m.id = d.id_naw_mineral),
s AS (SELECT pid, CASE WHEN count(amount_ha) < count(*) THEN NULL ELSE sum(amount_ha) END AS total_ha FROM a GROUP BY pid)
SELECT f.code_firm AS code_firm, f.name_firm AS name_firm, f.farm_address AS farm_address, f.year AS year,
       p.id AS grp, coalesce(p.rol_dz, '') AS rol_dz, coalesce(p.nom_dz, '') AS nom_dz, p.pow_h + 0.0 AS pow_h,
       coalesce(c.uprawa, p.uprawa_file, '') AS uprawa,
       coalesce(p.P2O5_t + 0.0, 'brak danych') AS requirement,
       -- a coverage whose requirement could not be computed is not known either
       -- against a requirement of 0 the coverage is what was brought (stored × 100), not a percentage
       CASE WHEN p.P2O5_t IS NULL THEN 'brak danych'
            WHEN p.P2O5_t = 0 AND p.rn_p_P2O5 > 0
            THEN 'brak potrzeb, zastosowano ' || polish_number(p.rn_p_P2O5 / 100.0, 2) || ' kg/ha'
            ELSE coalesce(p.rn_p_P2O5 + 0.0, 'brak danych') END AS coverage,
       CASE WHEN p.P2O5_t IS NOT NULL AND p.rn_p_P2O5 IS NOT NULL AND NOT (p.P2O5_t = 0 AND p.rn_p_P2O5 > 0) THEN 1 ELSE 0 END
         AS has_coverage,
       CASE WHEN p.P2O5_t <> 0 AND p.rn_p_P2O5 > 100 THEN 1 ELSE 0 END AS over_100,
       CASE WHEN s.pid IS NULL THEN 0.0 ELSE coalesce(round(s.total_ha, 2) + 0.0, 'brak danych') END AS total_ha,
       CASE WHEN a.aid IS NULL THEN 0 ELSE 1 END AS has_application,
       CASE a.kind WHEN 1 THEN 'naturalny' WHEN 2 THEN 'mineralny' ELSE '' END AS rodzaj,
       CASE WHEN a.dt IS NULL THEN ''
            WHEN a.full_date = 1 THEN a.dt
            ELSE CASE substr(a.dt, 4, 2) WHEN '01' THEN 'styczeń' WHEN '02' THEN 'luty' WHEN '03' THEN 'marzec'
                   WHEN '04' THEN 'kwiecień' WHEN '05' THEN 'maj' WHEN '06' THEN 'czerwiec' WHEN '07' THEN 'lipiec'
                   WHEN '08' THEN 'sierpień' WHEN '09' THEN 'wrzesień' WHEN '10' THEN 'październik'
                   WHEN '11' THEN 'listopad' WHEN '12' THEN 'grudzień' ELSE '' END || ' ' || substr(a.dt, 7, 4) END AS data,
       coalesce(t.name_term, '') AS termin,
       coalesce(a.naw, '') AS nawoz,
       a.dose_ha + 0.0 AS dose_ha, coalesce(a.dose_unit, '') AS dose_unit,
       CASE WHEN a.aid IS NULL THEN NULL ELSE coalesce(a.content + 0.0, 'brak danych') END AS content,
       coalesce(a.content_unit, '') AS content_unit,
       CASE WHEN a.aid IS NULL THEN NULL ELSE coalesce(round(a.amount_ha, 2) + 0.0, 'brak danych') END AS amount_ha
FROM p CROSS JOIN f
LEFT JOIN a ON a.pid = p.id
LEFT JOIN s ON s.pid = p.id
LEFT JOIN t_term t ON t.id = a.id_term
LEFT JOIN t_culture c ON c.id = p.id_uprawa
ORDER BY p.id, substr(a.dt, 7, 4) || substr(a.dt, 4, 2) || substr(a.dt, 1, 2), a.kind, a.aid
