-- Herd turnover and animal production: one row per herd row of the farm-year with its stock,
-- livestock units (DJP) and the natural fertilizers it produces, and the farm totals on every
-- row (tot_...). A figure that waits for a missing coefficient prints "brak danych", and so does
-- the total it would enter.
WITH f AS (
  SELECT i.code_firm, i.name_firm,
         trim(coalesce(i.adress_firm, '') || ', ' || trim(coalesce(i.code_post, '') || ' ' || coalesce(i.name_post, '')), ', ') AS farm_address,
         (SELECT year FROM t_year WHERE id = :D) AS year,
         coalesce((SELECT 'Współczynniki: ' || set_name || ' (' || set_vintage || '); zmienione przez doradcę: ' || set_changed
                   FROM t_figures_state WHERE id_info = :I AND id_year = :D AND computed_at IS NOT NULL),
                  (SELECT 'Współczynniki: ' || name || ' (' || vintage || '); zmienione przez doradcę: ' || changed
                   FROM t_coef_set WHERE id = 1), 'Współczynniki: brak danych o zestawie') AS coef_set
  FROM t_info i WHERE i.id = :I),
r AS (
  SELECT o.id, g.name AS grupa, t.name AS rodzaj,
         o.stan_na_pocz, o.pr_razem, o.roz_razem, o.stan_na_kon, o.stan_sr,
         CASE WHEN o.id_type_animal IS NOT NULL AND o.col_DJP IS NULL THEN NULL ELSE coalesce(o.col_DJP, 0) END AS djp,
         CASE WHEN (o.gl_ob_prod_og IS NULL AND coalesce(o.gl_ob_col_sr, 0) > 0)
                OR (o.pl_ob_prod_og IS NULL AND coalesce(o.pl_ob_col_sr, 0) > 0) THEN NULL
              ELSE coalesce(o.gl_ob_prod_og, 0) + coalesce(o.pl_ob_prod_og, 0) END AS obornik,
         CASE WHEN o.pl_ob_g_prod_og IS NULL AND coalesce(o.pl_ob_col_sr, 0) > 0 THEN NULL
              ELSE coalesce(o.pl_ob_g_prod_og, 0) END AS gnojowka,
         CASE WHEN o.bz_prod_og IS NULL AND coalesce(o.bz_col_sr, 0) > 0 THEN NULL
              ELSE coalesce(o.bz_prod_og, 0) END AS gnojowica,
         CASE WHEN o.so_prod_og IS NULL AND coalesce(o.so_col_sr, 0) > 0 THEN NULL
              ELSE coalesce(o.so_prod_og, 0) END AS otwarty,
         CASE WHEN (o.gl_ob_og_v_naw IS NULL AND coalesce(o.gl_ob_col_sr, 0) > 0)
                OR (o.pl_ob_og_v_naw IS NULL AND coalesce(o.pl_ob_col_sr, 0) > 0)
                OR (o.pl_ob_g_og_v_naw IS NULL AND coalesce(o.pl_ob_col_sr, 0) > 0)
                OR (o.bz_og_v_naw IS NULL AND coalesce(o.bz_col_sr, 0) > 0)
                OR (o.so_og_v_naw IS NULL AND coalesce(o.so_col_sr, 0) > 0) THEN NULL
              ELSE coalesce(o.gl_ob_og_v_naw, 0) + coalesce(o.pl_ob_og_v_naw, 0) + coalesce(o.pl_ob_g_og_v_naw, 0)
                   + coalesce(o.bz_og_v_naw, 0) + coalesce(o.so_og_v_naw, 0) END AS azot
  FROM t_obrot_stada o
  LEFT JOIN t_type_animal t ON t.id = o.id_type_animal
  LEFT JOIN t_group_animal g ON g.id = t.id_group_animal
  WHERE o.id_info = :I AND o.id_year = :D),
tot AS (
  SELECT sum(coalesce(stan_sr, 0)) + 0.0 AS tot_stan_sr,
         CASE WHEN count(djp) < count(*) THEN 'brak danych' ELSE sum(djp) + 0.0 END AS tot_DJP,
         CASE WHEN count(obornik) < count(*) THEN 'brak danych' ELSE sum(obornik) + 0.0 END AS tot_obornik,
         CASE WHEN count(gnojowka) < count(*) THEN 'brak danych' ELSE sum(gnojowka) + 0.0 END AS tot_gnojowka,
         CASE WHEN count(gnojowica) < count(*) THEN 'brak danych' ELSE sum(gnojowica) + 0.0 END AS tot_gnojowica,
         CASE WHEN count(otwarty) < count(*) THEN 'brak danych' ELSE sum(otwarty) + 0.0 END AS tot_otwarty,
         CASE WHEN count(azot) < count(*) THEN 'brak danych' ELSE sum(azot) + 0.0 END AS tot_azot
  FROM r)
SELECT f.code_firm AS code_firm, f.name_firm AS name_firm, f.farm_address AS farm_address, f.year AS year, f.coef_set AS coef_set,
       r.id AS id, coalesce(r.grupa, '') AS grupa, coalesce(r.rodzaj, 'brak rodzaju zwierząt') AS rodzaj,
       CASE WHEN r.stan_na_pocz = round(r.stan_na_pocz) THEN CAST(r.stan_na_pocz AS INTEGER) ELSE r.stan_na_pocz END AS stan_na_pocz, CASE WHEN r.pr_razem = round(r.pr_razem) THEN CAST(r.pr_razem AS INTEGER) ELSE r.pr_razem END AS pr_razem, CASE WHEN r.roz_razem = round(r.roz_razem) THEN CAST(r.roz_razem AS INTEGER) ELSE r.roz_razem END AS roz_razem,
       CASE WHEN r.stan_na_kon = round(r.stan_na_kon) THEN CAST(r.stan_na_kon AS INTEGER) ELSE r.stan_na_kon END AS stan_na_kon, r.stan_sr + 0.0 AS stan_sr,
       coalesce(r.djp + 0.0, 'brak danych') AS col_DJP,
       coalesce(r.obornik + 0.0, 'brak danych') AS obornik,
       coalesce(r.gnojowka + 0.0, 'brak danych') AS gnojowka,
       coalesce(r.gnojowica + 0.0, 'brak danych') AS gnojowica,
       coalesce(r.otwarty + 0.0, 'brak danych') AS otwarty,
       coalesce(r.azot + 0.0, 'brak danych') AS azot,
       tot.*
FROM r CROSS JOIN f CROSS JOIN tot
ORDER BY r.id
