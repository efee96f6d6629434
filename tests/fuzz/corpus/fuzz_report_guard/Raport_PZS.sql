-- Fertilizer turnover on the farm: the farm-year's natural fertilizers (produced or bought,
-- applied on the parcels, passed on under contracts, remaining, in t or m3) and mineral
-- fertilizers (bought, applied, remaining, in kg), each with its nitrogen; grp 1 natural, 2 mineral.
-- The two field operations of the natural list (no quantity) are left out; names in Polish order.
WITH f AS (
  SELECT i.code_firm AS code_firm, i.name_firm AS name_firm,
         trim(coalesce(i.adress_firm, '') || ', ' || trim(coalesce(i.code_post, '') || ' ' || coalesce(i.name_post, '')), ', ') AS farm_address,
         (SELECT year FROM t_year WHERE id = :D) AS year
  FROM t_info i WHERE i.id = :I),
r AS (
  SELECT 1 AS grp, n.id AS id, n.name AS name,
         CASE WHEN n.chk_zakup = 1 THEN 0.0 ELSE n.col_natural END AS produced,
         CASE WHEN n.chk_zakup = 1 THEN n.col_natural ELSE 0.0 END AS bought,
         n.col_inv AS applied, n.col_p AS passed, n.saldo AS remaining, n.Proc_saldo AS used_pct,
         n.col_Azot_tn AS n_content, n.col_azot AS n_total
  FROM t_list_natural n
  WHERE n.id_info = :I AND n.id_year = :D AND n.id NOT IN (40001, 40002)
  UNION ALL
  SELECT 2, m.id, m.Name, NULL, m.col, m.col_inv, NULL, m.saldo, m.Proc_saldo, m.N, m.col * m.N / 100
  FROM t_list_mineral_nitr_fert m
  WHERE m.id_info = :I AND m.id_year = :D),
t AS (SELECT grp, CASE WHEN count(n_total) < count(*) THEN NULL ELSE sum(n_total) END AS n_sum FROM r GROUP BY grp)
SELECT f.code_firm AS code_firm, f.name_firm AS name_firm, f.farm_address AS farm_address, f.year AS year,
       r.grp AS grp, r.id AS id, coalesce(r.name, '') AS name,
       CASE r.grp WHEN 1 THEN 'Nawozy naturalne (ilości w t lub m3)' ELSE 'Nawozy mineralne (ilości w kg)' END AS section,
       CASE r.grp WHEN 1 THEN 'kg N/t lub m3' ELSE 'kg N/100 kg' END AS n_unit,
       CASE WHEN r.grp = 2 THEN '–' ELSE coalesce(r.produced + 0.0, 0.0) END AS produced,
       coalesce(r.bought + 0.0, 0.0) AS bought,
       coalesce(r.applied + 0.0, 0.0) AS applied,
       CASE WHEN r.grp = 2 THEN '–' ELSE coalesce(r.passed + 0.0, 0.0) END AS passed,
       coalesce(r.remaining + 0.0, '') AS remaining,
       CASE WHEN r.remaining < 0 THEN 1 ELSE 0 END AS below_zero,
       coalesce(r.used_pct + 0.0, '') AS used_pct,
       coalesce(r.n_content + 0.0, 'brak danych') AS n_content,
       coalesce(r.n_total + 0.0, 'brak danych') AS n_total,
       coalesce(t.n_sum + 0.0, 'brak danych') AS n_sum
FROM r CROSS JOIN f
JOIN t ON t.grp = r.grp
ORDER BY r.grp, r.name COLLATE POLISH, r.id
