-- Nitrogen plan in the layout of the government web calculator: one row per agricultural parcel
-- of the farm-year with its area, crop, planned yield, nitrogen requirement and the doses from
-- natural and mineral fertilizers, and the farm totals.
WITH f AS (
  SELECT i.code_firm AS code_firm, i.name_firm AS name_firm,
         trim(coalesce(i.adress_firm, '') || ', ' || trim(coalesce(i.code_post, '') || ' ' || coalesce(i.name_post, '')), ', ') AS farm_address,
         (SELECT year FROM t_year WHERE id = :D) AS year
  FROM t_info i WHERE i.id = :I),
p AS (SELECT * FROM t_plan_nawozovy WHERE id_info = :I AND id_year = :D),
tot AS (
  SELECT round(sum(coalesce(pow_h, 0)), 2) + 0.0 AS tot_pow_h,
         CASE WHEN count(Field_7) < count(*) THEN 'brak danych' ELSE round(sum(Field_7), 2) + 0.0 END AS tot_N,
         round(sum(coalesce(Daw_nn_N_all, 0) * coalesce(pow_h, 0)), 2) + 0.0 AS tot_nn,
         round(sum(coalesce(Daw_nm_N_all, 0) * coalesce(pow_h, 0)), 2) + 0.0 AS tot_nm
  FROM p)
SELECT f.code_firm AS code_firm, f.name_firm AS name_firm, f.farm_address AS farm_address, f.year AS year,
       p.id AS id, coalesce(p.rol_dz, '') AS rol_dz, coalesce(p.nom_dz, '') AS nom_dz, p.pow_h + 0.0 AS pow_h,
       coalesce(c.uprawa, p.uprawa_file, '') AS uprawa, p.plon_t + 0.0 AS plon_t,
       coalesce(p.Field_2 + 0.0, 'brak danych') AS Field_2,
       coalesce(p.Field_6 + 0.0, 'brak danych') AS Field_6,
       coalesce(p.Field_7 + 0.0, 'brak danych') AS Field_7,
       coalesce(p.Daw_nn_N_all + 0.0, 0.0) AS Daw_nn_N_all,
       CASE WHEN p.Daw_nn_N_all > 170 THEN 1 ELSE 0 END AS over_170,
       coalesce(p.Daw_nm_N_all + 0.0, 0.0) AS Daw_nm_N_all,
       tot.tot_pow_h AS tot_pow_h, tot.tot_N AS tot_N, tot.tot_nn AS tot_nn, tot.tot_nm AS tot_nm
FROM p CROSS JOIN f CROSS JOIN tot
LEFT JOIN t_culture c ON c.id = p.id_uprawa
ORDER BY p.id
