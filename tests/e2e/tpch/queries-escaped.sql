-- The 22 decision-support queries as reporting tools write them: dates as {d ...}, date
-- arithmetic, substrings, years and conversions as {fn ...}, outer joins as {oj ...}. Same
-- parameters and layout as queries.sql.
-- 1
SELECT l_returnflag, l_linestatus, SUM(l_quantity) AS sum_qty, SUM(l_extendedprice) AS sum_base_price,
       SUM(l_extendedprice * (1 - l_discount)) AS sum_disc_price, SUM(l_extendedprice * (1 - l_discount) * (1 + l_tax)) AS sum_charge,
       AVG(l_quantity) AS avg_qty, AVG(l_extendedprice) AS avg_price, AVG(l_discount) AS avg_disc, COUNT(*) AS count_order
FROM lineitem$ONE
WHERE l_shipdate <= {fn TIMESTAMPADD(SQL_TSI_DAY, -90, {d '1998-12-01'})}
GROUP BY l_returnflag, l_linestatus
ORDER BY l_returnflag, l_linestatus
;
-- 2
SELECT s_acctbal, s_name, n_name, p_partkey, p_mfgr, s_address, s_phone, s_comment
FROM part, supplier, partsupp, nation, region$ONE
WHERE p_partkey = ps_partkey AND s_suppkey = ps_suppkey AND p_size = 15 AND p_type LIKE '%BRASS'
  AND s_nationkey = n_nationkey AND n_regionkey = r_regionkey AND {fn RTRIM(r_name)} = 'EUROPE'
  AND ps_supplycost = (SELECT MIN(ps_supplycost) FROM partsupp, supplier, nation, region
                       WHERE p_partkey = ps_partkey AND s_suppkey = ps_suppkey AND s_nationkey = n_nationkey
                         AND n_regionkey = r_regionkey AND {fn RTRIM(r_name)} = 'EUROPE')
ORDER BY s_acctbal DESC, n_name, s_name, p_partkey
LIMIT 100
;
-- 3
SELECT l_orderkey, SUM(l_extendedprice * (1 - l_discount)) AS revenue, o_orderdate, o_shippriority
FROM customer, orders, lineitem$ONE
WHERE c_mktsegment = 'BUILDING' AND c_custkey = o_custkey AND l_orderkey = o_orderkey
  AND o_orderdate < {d '1995-03-15'} AND l_shipdate > {d '1995-03-15'}
GROUP BY l_orderkey, o_orderdate, o_shippriority
ORDER BY revenue DESC, o_orderdate, l_orderkey
LIMIT 10
;
-- 4
SELECT o_orderpriority, COUNT(*) AS order_count
FROM orders$ONE
WHERE o_orderdate >= {d '1993-07-01'} AND o_orderdate < {fn TIMESTAMPADD(SQL_TSI_MONTH, 3, {d '1993-07-01'})}
  AND EXISTS (SELECT * FROM lineitem WHERE l_orderkey = o_orderkey AND l_commitdate < l_receiptdate)
GROUP BY o_orderpriority
ORDER BY o_orderpriority
;
-- 5
SELECT n_name, SUM(l_extendedprice * (1 - l_discount)) AS revenue
FROM customer, orders, lineitem, supplier, nation, region$ONE
WHERE c_custkey = o_custkey AND l_orderkey = o_orderkey AND l_suppkey = s_suppkey AND c_nationkey = s_nationkey
  AND s_nationkey = n_nationkey AND n_regionkey = r_regionkey AND r_name = 'ASIA'
  AND o_orderdate >= {d '1994-01-01'} AND o_orderdate < {fn TIMESTAMPADD(SQL_TSI_YEAR, 1, {d '1994-01-01'})}
GROUP BY n_name
ORDER BY revenue DESC
;
-- 6
SELECT SUM(l_extendedprice * l_discount) AS revenue
FROM lineitem$ONE
WHERE l_shipdate >= {d '1994-01-01'} AND l_shipdate < {fn TIMESTAMPADD(SQL_TSI_YEAR, 1, {d '1994-01-01'})}
  AND l_discount BETWEEN 0.06 - 0.01 AND 0.06 + 0.01 AND l_quantity < 24
;
-- 7
SELECT supp_nation, cust_nation, l_year, SUM(volume) AS revenue
FROM (SELECT n1.n_name AS supp_nation, n2.n_name AS cust_nation, {fn YEAR(l_shipdate)} AS l_year,
             l_extendedprice * (1 - l_discount) AS volume
      FROM supplier, lineitem, orders, customer, nation n1, nation n2
      WHERE s_suppkey = l_suppkey AND o_orderkey = l_orderkey AND c_custkey = o_custkey
        AND s_nationkey = n1.n_nationkey AND c_nationkey = n2.n_nationkey
        AND (({fn UCASE({fn RTRIM(n1.n_name)})} = 'FRANCE' AND {fn UCASE({fn RTRIM(n2.n_name)})} = 'GERMANY')
             OR ({fn UCASE({fn RTRIM(n1.n_name)})} = 'GERMANY' AND {fn UCASE({fn RTRIM(n2.n_name)})} = 'FRANCE'))
        AND l_shipdate BETWEEN {d '1995-01-01'} AND {d '1996-12-31'}) shipping$ONE
GROUP BY supp_nation, cust_nation, l_year
ORDER BY supp_nation, cust_nation, l_year
;
-- 8
SELECT o_year, SUM(CASE WHEN nation = 'BRAZIL' THEN volume ELSE 0 END) / SUM(volume) AS mkt_share
FROM (SELECT {fn YEAR(o_orderdate)} AS o_year, l_extendedprice * (1 - l_discount) AS volume, {fn RTRIM(n2.n_name)} AS nation
      FROM part, supplier, lineitem, orders, customer, nation n1, nation n2, region
      WHERE p_partkey = l_partkey AND s_suppkey = l_suppkey AND l_orderkey = o_orderkey AND o_custkey = c_custkey
        AND c_nationkey = n1.n_nationkey AND n1.n_regionkey = r_regionkey AND r_name = 'AMERICA'
        AND s_nationkey = n2.n_nationkey AND o_orderdate BETWEEN {d '1995-01-01'} AND {d '1996-12-31'}
        AND p_type = 'ECONOMY ANODIZED STEEL') all_nations$ONE
GROUP BY o_year
ORDER BY o_year
;
-- 9
SELECT nation, o_year, SUM(amount) AS sum_profit
FROM (SELECT n_name AS nation, {fn YEAR(o_orderdate)} AS o_year,
             l_extendedprice * (1 - l_discount) - ps_supplycost * l_quantity AS amount
      FROM part, supplier, lineitem, partsupp, orders, nation
      WHERE s_suppkey = l_suppkey AND ps_suppkey = l_suppkey AND ps_partkey = l_partkey AND p_partkey = l_partkey
        AND o_orderkey = l_orderkey AND s_nationkey = n_nationkey AND {fn LOCATE('green', p_name)} > 0) profit$ONE
GROUP BY nation, o_year
ORDER BY nation, o_year DESC
;
-- 10
SELECT c_custkey, c_name, SUM(l_extendedprice * (1 - l_discount)) AS revenue, c_acctbal, n_name, c_address, c_phone, c_comment
FROM customer, orders, lineitem, nation$ONE
WHERE c_custkey = o_custkey AND l_orderkey = o_orderkey AND o_orderdate >= {d '1993-10-01'}
  AND o_orderdate < {fn TIMESTAMPADD(SQL_TSI_MONTH, 3, {d '1993-10-01'})} AND l_returnflag = 'R' AND c_nationkey = n_nationkey
GROUP BY c_custkey, c_name, c_acctbal, c_phone, n_name, c_address, c_comment
ORDER BY revenue DESC, c_custkey
LIMIT 20
;
-- 11
SELECT ps_partkey, SUM(ps_supplycost * ps_availqty) AS value
FROM partsupp, supplier, nation$ONE
WHERE ps_suppkey = s_suppkey AND s_nationkey = n_nationkey AND {fn UCASE({fn RTRIM(n_name)})} = 'GERMANY'
GROUP BY ps_partkey
HAVING SUM(ps_supplycost * ps_availqty) > (SELECT SUM(ps_supplycost * ps_availqty) * 0.0001
                                           FROM partsupp, supplier, nation
                                           WHERE ps_suppkey = s_suppkey AND s_nationkey = n_nationkey AND n_name = 'GERMANY')
ORDER BY value DESC, ps_partkey
;
-- 12
SELECT l_shipmode,
       SUM(CASE WHEN o_orderpriority = '1-URGENT' OR o_orderpriority = '2-HIGH' THEN 1 ELSE 0 END) AS high_line_count,
       SUM(CASE WHEN o_orderpriority <> '1-URGENT' AND o_orderpriority <> '2-HIGH' THEN 1 ELSE 0 END) AS low_line_count
FROM orders, lineitem$ONE
WHERE o_orderkey = l_orderkey AND l_shipmode IN ('MAIL', 'SHIP') AND l_commitdate < l_receiptdate
  AND l_shipdate < l_commitdate AND l_receiptdate >= {d '1994-01-01'}
  AND l_receiptdate < {fn TIMESTAMPADD(SQL_TSI_YEAR, 1, {d '1994-01-01'})}
GROUP BY l_shipmode
ORDER BY l_shipmode
;
-- 13
SELECT c_count, COUNT(*) AS custdist
FROM (SELECT c_custkey, COUNT(o_orderkey) AS c_count
      FROM {oj customer LEFT OUTER JOIN orders ON c_custkey = o_custkey AND o_comment NOT LIKE '%special%requests%'}
      GROUP BY c_custkey) c_orders$ONE
GROUP BY c_count
ORDER BY custdist DESC, c_count DESC
;
-- 14
SELECT 100.00 * SUM(CASE WHEN {fn LEFT(p_type, 5)} = 'PROMO' THEN l_extendedprice * (1 - l_discount) ELSE 0 END)
       / SUM(l_extendedprice * (1 - l_discount)) AS promo_revenue
FROM lineitem, part$ONE
WHERE l_partkey = p_partkey AND l_shipdate >= {d '1995-09-01'} AND l_shipdate < {fn TIMESTAMPADD(SQL_TSI_MONTH, 1, {d '1995-09-01'})}
;
-- 15
WITH revenue0 AS (
  SELECT l_suppkey AS supplier_no, SUM(l_extendedprice * (1 - l_discount)) AS total_revenue
  FROM lineitem
  WHERE l_shipdate >= {d '1996-01-01'} AND l_shipdate < {fn TIMESTAMPADD(SQL_TSI_MONTH, 3, {d '1996-01-01'})}
  GROUP BY supplier_no)
SELECT s_suppkey, s_name, s_address, s_phone, total_revenue
FROM supplier, revenue0$ONE
WHERE s_suppkey = supplier_no AND total_revenue = (SELECT MAX(total_revenue) FROM revenue0)
ORDER BY s_suppkey
;
-- 16
SELECT p_brand, p_type, p_size, COUNT(DISTINCT ps_suppkey) AS supplier_cnt
FROM partsupp, part$ONE
WHERE p_partkey = ps_partkey AND p_brand <> 'Brand#45' AND {fn LEFT(p_type, 15)} <> 'MEDIUM POLISHED'
  AND p_size IN (49, 14, 23, 45, 19, 3, 36, 9)
  AND ps_suppkey NOT IN (SELECT s_suppkey FROM supplier WHERE s_comment LIKE '%Customer%Complaints%')
GROUP BY p_brand, p_type, p_size
ORDER BY supplier_cnt DESC, p_brand, p_type, p_size
;
-- 17
SELECT SUM(l_extendedprice) / 7.0 AS avg_yearly
FROM lineitem, part$ONE
WHERE p_partkey = l_partkey AND p_brand = 'Brand#23' AND p_container = 'MED BOX'
  AND l_quantity < (SELECT 0.2 * {fn CONVERT(AVG(l_quantity), SQL_DOUBLE)} FROM lineitem WHERE l_partkey = p_partkey)
;
-- 18
SELECT c_name, c_custkey, o_orderkey, o_orderdate, o_totalprice, SUM(l_quantity) AS total_quantity
FROM customer, orders, lineitem$ONE
WHERE o_orderkey IN (SELECT l_orderkey FROM lineitem GROUP BY l_orderkey HAVING SUM(l_quantity) > 300)
  AND c_custkey = o_custkey AND o_orderkey = l_orderkey
GROUP BY c_name, c_custkey, o_orderkey, o_orderdate, o_totalprice
ORDER BY o_totalprice DESC, o_orderdate, o_orderkey
LIMIT 100
;
-- 19
SELECT SUM(l_extendedprice * (1 - l_discount)) AS revenue
FROM lineitem, part$ONE
WHERE (p_partkey = l_partkey AND p_brand = 'Brand#12' AND p_container IN ('SM CASE', 'SM BOX', 'SM PACK', 'SM PKG')
       AND l_quantity >= 1 AND l_quantity <= 1 + 10 AND p_size BETWEEN 1 AND 5
       AND l_shipmode IN ('AIR', 'AIR REG') AND {fn RTRIM(l_shipinstruct)} = 'DELIVER IN PERSON')
   OR (p_partkey = l_partkey AND p_brand = 'Brand#23' AND p_container IN ('MED BAG', 'MED BOX', 'MED PKG', 'MED PACK')
       AND l_quantity >= 10 AND l_quantity <= 10 + 10 AND p_size BETWEEN 1 AND 10
       AND l_shipmode IN ('AIR', 'AIR REG') AND {fn RTRIM(l_shipinstruct)} = 'DELIVER IN PERSON')
   OR (p_partkey = l_partkey AND p_brand = 'Brand#34' AND p_container IN ('LG CASE', 'LG BOX', 'LG PACK', 'LG PKG')
       AND l_quantity >= 20 AND l_quantity <= 20 + 10 AND p_size BETWEEN 1 AND 15
       AND l_shipmode IN ('AIR', 'AIR REG') AND {fn RTRIM(l_shipinstruct)} = 'DELIVER IN PERSON')
;
-- 20
SELECT s_name, s_address
FROM supplier, nation$ONE
WHERE s_suppkey IN (SELECT ps_suppkey FROM partsupp
                    WHERE ps_partkey IN (SELECT p_partkey FROM part WHERE {fn LEFT(p_name, 6)} = 'forest')
                      AND ps_availqty > (SELECT 0.5 * SUM(l_quantity) FROM lineitem
                                         WHERE l_partkey = ps_partkey AND l_suppkey = ps_suppkey
                                           AND l_shipdate >= {d '1994-01-01'}
                                           AND l_shipdate < {fn TIMESTAMPADD(SQL_TSI_YEAR, 1, {d '1994-01-01'})}))
  AND s_nationkey = n_nationkey AND n_name = 'CANADA'
ORDER BY s_name
;
-- 21
SELECT s_name, COUNT(*) AS numwait
FROM supplier, lineitem l1, orders, nation$ONE
WHERE s_suppkey = l1.l_suppkey AND o_orderkey = l1.l_orderkey AND o_orderstatus = 'F'
  AND l1.l_receiptdate > l1.l_commitdate
  AND EXISTS (SELECT * FROM lineitem l2 WHERE l2.l_orderkey = l1.l_orderkey AND l2.l_suppkey <> l1.l_suppkey)
  AND NOT EXISTS (SELECT * FROM lineitem l3 WHERE l3.l_orderkey = l1.l_orderkey AND l3.l_suppkey <> l1.l_suppkey
                                              AND l3.l_receiptdate > l3.l_commitdate)
  AND s_nationkey = n_nationkey AND {fn RTRIM(n_name)} = 'SAUDI ARABIA'
GROUP BY s_name
ORDER BY numwait DESC, s_name
LIMIT 100
;
-- 22
SELECT cntrycode, COUNT(*) AS numcust, SUM(c_acctbal) AS totacctbal
FROM (SELECT {fn SUBSTRING(c_phone, 1, 2)} AS cntrycode, c_acctbal
      FROM customer
      WHERE {fn SUBSTRING(c_phone, 1, 2)} IN ('13', '31', '23', '29', '30', '18', '17')
        AND c_acctbal > (SELECT AVG(c_acctbal) FROM customer
                         WHERE c_acctbal > 0.00 AND {fn SUBSTRING(c_phone, 1, 2)} IN ('13', '31', '23', '29', '30', '18', '17'))
        AND NOT EXISTS (SELECT * FROM orders WHERE o_custkey = c_custkey)) custsale$ONE
GROUP BY cntrycode
ORDER BY cntrycode
;
