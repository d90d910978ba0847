-- The eight decision-support tables at scale 0.01, computed inside Spark from range() and
-- hash(): the same rows on every run, no data file. Statements end with a line holding ";".
-- pick(salt, n) below stands for 1 + pmod(hash(key, salt), n), written out in place.
DROP TABLE IF EXISTS lineitem
;
DROP TABLE IF EXISTS orders
;
DROP TABLE IF EXISTS partsupp
;
DROP TABLE IF EXISTS part
;
DROP TABLE IF EXISTS customer
;
DROP TABLE IF EXISTS supplier
;
DROP TABLE IF EXISTS nation
;
DROP TABLE IF EXISTS region
;
CREATE OR REPLACE TEMPORARY VIEW tpch_words AS SELECT
  array('furiously', 'carefully', 'quickly', 'slyly', 'blithely', 'final', 'regular', 'ironic', 'pending',
        'express', 'bold', 'even', 'silent', 'unusual', 'special', 'requests', 'packages', 'deposits',
        'accounts', 'theodolites', 'pinto', 'beans', 'foxes', 'ideas', 'instructions', 'dependencies',
        'excuses', 'platelets', 'asymptotes', 'courts', 'dolphins', 'multipliers', 'warthogs', 'frets',
        'dinos', 'somas', 'patterns', 'braids', 'frays', 'dugouts', 'epitaphs', 'pearls', 'tithes',
        'orbits', 'gifts', 'sheaves', 'depths', 'decoys', 'realms', 'pains', 'sleep', 'wake', 'haggle',
        'nag', 'use', 'boost', 'affix', 'detect', 'integrate', 'maintain') AS w,
  array('almond', 'antique', 'aquamarine', 'azure', 'beige', 'bisque', 'black', 'blanched', 'blue',
        'blush', 'brown', 'burlywood', 'chartreuse', 'chiffon', 'chocolate', 'coral', 'cornflower',
        'cream', 'cyan', 'dark', 'deep', 'dim', 'dodger', 'drab', 'firebrick', 'floral', 'forest',
        'frosted', 'ghost', 'goldenrod', 'green', 'grey', 'honeydew', 'hot', 'indian', 'ivory', 'khaki',
        'lace', 'lavender', 'lemon', 'light', 'lime', 'linen', 'magenta', 'maroon', 'medium', 'metallic',
        'midnight', 'mint', 'misty', 'navy', 'olive', 'orange', 'orchid', 'pale', 'peach', 'pink', 'plum',
        'powder', 'puff', 'purple', 'red', 'rose', 'royal', 'saddle', 'salmon', 'sandy', 'seashell',
        'sienna', 'sky', 'slate', 'smoke', 'snow', 'spring', 'steel', 'tan', 'thistle', 'tomato',
        'turquoise', 'violet', 'wheat', 'white', 'yellow') AS colors
;
CREATE TABLE region (r_regionkey INT, r_name CHAR(25), r_comment VARCHAR(152)) USING parquet
;
INSERT INTO region
SELECT CAST(id AS INT), element_at(array('AFRICA', 'AMERICA', 'ASIA', 'EUROPE', 'MIDDLE EAST'), CAST(id AS INT) + 1),
       concat_ws(' ', element_at(w, 1 + pmod(hash(id, 1), 60)), element_at(w, 1 + pmod(hash(id, 2), 60)),
                 element_at(w, 1 + pmod(hash(id, 3), 60)), element_at(w, 1 + pmod(hash(id, 4), 60)))
FROM range(5) CROSS JOIN tpch_words
;
CREATE TABLE nation (n_nationkey INT, n_name CHAR(25), n_regionkey INT, n_comment VARCHAR(152)) USING parquet
;
INSERT INTO nation
SELECT k, name, r,
       concat_ws(' ', element_at(w, 1 + pmod(hash(k, 1), 60)), element_at(w, 1 + pmod(hash(k, 2), 60)),
                 element_at(w, 1 + pmod(hash(k, 3), 60)), element_at(w, 1 + pmod(hash(k, 4), 60)))
FROM VALUES (0, 'ALGERIA', 0), (1, 'ARGENTINA', 1), (2, 'BRAZIL', 1), (3, 'CANADA', 1), (4, 'EGYPT', 4),
            (5, 'ETHIOPIA', 0), (6, 'FRANCE', 3), (7, 'GERMANY', 3), (8, 'INDIA', 2), (9, 'INDONESIA', 2),
            (10, 'IRAN', 4), (11, 'IRAQ', 4), (12, 'JAPAN', 2), (13, 'JORDAN', 4), (14, 'KENYA', 0),
            (15, 'MOROCCO', 0), (16, 'MOZAMBIQUE', 0), (17, 'PERU', 1), (18, 'CHINA', 2), (19, 'ROMANIA', 3),
            (20, 'SAUDI ARABIA', 4), (21, 'VIETNAM', 2), (22, 'RUSSIA', 3), (23, 'UNITED KINGDOM', 3),
            (24, 'UNITED STATES', 1) AS n(k, name, r)
CROSS JOIN tpch_words
;
CREATE TABLE supplier (s_suppkey INT, s_name CHAR(25), s_address VARCHAR(40), s_nationkey INT, s_phone CHAR(15),
                       s_acctbal DECIMAL(15,2), s_comment VARCHAR(101)) USING parquet
;
INSERT INTO supplier
SELECT k, concat('Supplier#', lpad(CAST(k AS STRING), 9, '0')), substring(sha2(CAST(k AS STRING), 256), 1, 10 + pmod(hash(k, 6), 30)),
       n, concat(CAST(n + 10 AS STRING), '-', CAST(100 + pmod(hash(k, 2), 900) AS STRING), '-',
                 CAST(100 + pmod(hash(k, 3), 900) AS STRING), '-', CAST(1000 + pmod(hash(k, 4), 9000) AS STRING)),
       CAST((pmod(hash(k, 5), 1099999) - 99999) / 100.0 AS DECIMAL(15,2)),
       CASE pmod(k, 20)
         WHEN 7 THEN concat_ws(' ', element_at(w, 1 + pmod(hash(k, 7), 60)), 'Customer', element_at(w, 1 + pmod(hash(k, 8), 60)), 'Complaints')
         WHEN 13 THEN concat_ws(' ', element_at(w, 1 + pmod(hash(k, 7), 60)), 'Customer', 'Recommends', element_at(w, 1 + pmod(hash(k, 8), 60)))
         ELSE concat_ws(' ', element_at(w, 1 + pmod(hash(k, 7), 60)), element_at(w, 1 + pmod(hash(k, 8), 60)),
                        element_at(w, 1 + pmod(hash(k, 9), 60)), element_at(w, 1 + pmod(hash(k, 10), 60)))
       END
FROM (SELECT CAST(id + 1 AS INT) AS k, pmod(hash(CAST(id + 1 AS INT), 1), 25) AS n FROM range(100)) CROSS JOIN tpch_words
;
-- One part in fifty is of a brand, container and size that the small-quantity shipments ask for.
CREATE TABLE part (p_partkey INT, p_name VARCHAR(55), p_mfgr CHAR(25), p_brand CHAR(10), p_type VARCHAR(25), p_size INT,
                   p_container CHAR(10), p_retailprice DECIMAL(15,2), p_comment VARCHAR(23)) USING parquet
;
INSERT INTO part
SELECT k,
       concat_ws(' ', element_at(colors, 1 + pmod(hash(k, 1), 83)), element_at(colors, 1 + pmod(hash(k, 2), 83)), element_at(colors, 1 + pmod(hash(k, 3), 83)),
                 element_at(colors, 1 + pmod(hash(k, 4), 83)), element_at(colors, 1 + pmod(hash(k, 5), 83))),
       concat('Manufacturer#', CAST(m AS STRING)), concat('Brand#', CAST(m AS STRING), CAST(b AS STRING)),
       concat_ws(' ', element_at(array('STANDARD', 'SMALL', 'MEDIUM', 'LARGE', 'ECONOMY', 'PROMO'), 1 + pmod(hash(k, 7), 6)),
                 element_at(array('ANODIZED', 'BURNISHED', 'PLATED', 'POLISHED', 'BRUSHED'), 1 + pmod(hash(k, 8), 5)),
                 element_at(array('TIN', 'NICKEL', 'BRASS', 'STEEL', 'COPPER'), 1 + pmod(hash(k, 9), 5))),
       CASE WHEN f = 0 THEN 1 + pmod(hash(k, 10), 50) ELSE 1 + pmod(hash(k, 10), 5 * f) END,
       CASE f WHEN 0 THEN concat_ws(' ', element_at(array('SM', 'LG', 'MED', 'JUMBO', 'WRAP'), 1 + pmod(hash(k, 11), 5)),
                                    element_at(array('CASE', 'BOX', 'BAG', 'JAR', 'PKG', 'PACK', 'CAN', 'DRUM'), 1 + pmod(hash(k, 12), 8)))
              WHEN 1 THEN 'SM PKG' WHEN 2 THEN 'MED BAG' ELSE 'LG CASE' END,
       CAST((90000 + pmod(k DIV 10, 20001) + 100 * pmod(k, 1000)) / 100.0 AS DECIMAL(15,2)),
       substring(concat_ws(' ', element_at(w, 1 + pmod(hash(k, 13), 60)), element_at(w, 1 + pmod(hash(k, 14), 60))), 1, 23)
FROM (SELECT k, CASE WHEN f = 0 THEN 1 + pmod(hash(k, 0), 5) ELSE f END AS m, CASE WHEN f = 0 THEN 1 + pmod(hash(k, 6), 5) ELSE f + 1 END AS b, f
      FROM (SELECT CAST(id + 1 AS INT) AS k, CASE pmod(id + 1, 50) WHEN 12 THEN 1 WHEN 23 THEN 2 WHEN 34 THEN 3 ELSE 0 END AS f FROM range(2000)))
CROSS JOIN tpch_words
;
CREATE TABLE partsupp (ps_partkey INT, ps_suppkey INT, ps_availqty INT, ps_supplycost DECIMAL(15,2), ps_comment VARCHAR(199)) USING parquet
;
INSERT INTO partsupp
SELECT p, CAST(pmod(p + i * (25 + (p - 1) DIV 100), 100) + 1 AS INT), 1 + pmod(hash(p, i, 1), 9999),
       CAST((100 + pmod(hash(p, i, 2), 99901)) / 100.0 AS DECIMAL(15,2)),
       concat_ws(' ', element_at(w, 1 + pmod(hash(p, i, 3), 60)), element_at(w, 1 + pmod(hash(p, i, 4), 60)),
                 element_at(w, 1 + pmod(hash(p, i, 5), 60)), element_at(w, 1 + pmod(hash(p, i, 6), 60)))
FROM (SELECT CAST(id + 1 AS INT) AS p FROM range(2000)) CROSS JOIN (SELECT CAST(id AS INT) AS i FROM range(4)) CROSS JOIN tpch_words
;
CREATE TABLE customer (c_custkey INT, c_name VARCHAR(25), c_address VARCHAR(40), c_nationkey INT, c_phone CHAR(15),
                       c_acctbal DECIMAL(15,2), c_mktsegment CHAR(10), c_comment VARCHAR(117)) USING parquet
;
INSERT INTO customer
SELECT k, concat('Customer#', lpad(CAST(k AS STRING), 9, '0')), substring(sha2(CAST(k AS STRING), 224), 1, 10 + pmod(hash(k, 6), 30)),
       n, concat(CAST(n + 10 AS STRING), '-', CAST(100 + pmod(hash(k, 2), 900) AS STRING), '-',
                 CAST(100 + pmod(hash(k, 3), 900) AS STRING), '-', CAST(1000 + pmod(hash(k, 4), 9000) AS STRING)),
       CAST((pmod(hash(k, 5), 1099999) - 99999) / 100.0 AS DECIMAL(15,2)),
       element_at(array('AUTOMOBILE', 'BUILDING', 'FURNITURE', 'MACHINERY', 'HOUSEHOLD'), 1 + pmod(hash(k, 7), 5)),
       concat_ws(' ', element_at(w, 1 + pmod(hash(k, 8), 60)), element_at(w, 1 + pmod(hash(k, 9), 60)),
                 element_at(w, 1 + pmod(hash(k, 10), 60)), element_at(w, 1 + pmod(hash(k, 11), 60)))
FROM (SELECT CAST(id + 1 AS INT) AS k, pmod(hash(CAST(id + 1 AS INT), 1), 25) AS n FROM range(1500)) CROSS JOIN tpch_words
;
-- Orders before their totals: a third of the customers (keys divisible by 3) place none; one
-- order in a thousand is large (seven lines of 45 to 50 units).
CREATE OR REPLACE TEMPORARY VIEW tpch_orders_base AS
SELECT k, CASE WHEN pmod(c, 3) = 0 THEN c - 1 ELSE c END AS custkey, date_add(DATE '1992-01-01', pmod(hash(k, 2), 2406)) AS odate,
       element_at(array('1-URGENT', '2-HIGH', '3-MEDIUM', '4-NOT SPECIFIED', '5-LOW'), 1 + pmod(hash(k, 3), 5)) AS priority,
       concat('Clerk#', lpad(CAST(1 + pmod(hash(k, 4), 10) AS STRING), 9, '0')) AS clerk,
       concat_ws(' ', element_at(w, 1 + pmod(hash(k, 5), 60)), element_at(w, 1 + pmod(hash(k, 6), 60)),
                 element_at(w, 1 + pmod(hash(k, 7), 60)), element_at(w, 1 + pmod(hash(k, 8), 60))) AS comment,
       CASE WHEN pmod(k, 1000) = 7 THEN 7 ELSE 1 + pmod(hash(k, 9), 7) END AS lines
FROM (SELECT CAST(id + 1 AS INT) AS k, 1 + pmod(hash(CAST(id + 1 AS INT), 1), 1500) AS c FROM range(15000)) CROSS JOIN tpch_words
;
CREATE TABLE lineitem (l_orderkey INT, l_partkey INT, l_suppkey INT, l_linenumber INT, l_quantity DECIMAL(15,2),
                       l_extendedprice DECIMAL(15,2), l_discount DECIMAL(15,2), l_tax DECIMAL(15,2), l_returnflag CHAR(1),
                       l_linestatus CHAR(1), l_shipdate DATE, l_commitdate DATE, l_receiptdate DATE, l_shipinstruct CHAR(25),
                       l_shipmode CHAR(10), l_comment VARCHAR(44)) USING parquet
;
INSERT INTO lineitem
SELECT k, p, CAST(pmod(p + i * (25 + (p - 1) DIV 100), 100) + 1 AS INT), ln, CAST(q AS DECIMAL(15,2)),
       CAST(q * (90000 + pmod(p DIV 10, 20001) + 100 * pmod(p, 1000)) / 100.0 AS DECIMAL(15,2)),
       CAST(pmod(hash(k, ln, 4), 11) / 100.0 AS DECIMAL(15,2)), CAST(pmod(hash(k, ln, 5), 9) / 100.0 AS DECIMAL(15,2)),
       CASE WHEN receipt <= DATE '1995-06-17' THEN (CASE WHEN pmod(hash(k, ln, 6), 2) = 0 THEN 'R' ELSE 'A' END) ELSE 'N' END,
       CASE WHEN ship > DATE '1995-06-17' THEN 'O' ELSE 'F' END, ship, date_add(odate, 30 + pmod(hash(k, ln, 7), 61)), receipt,
       element_at(array('DELIVER IN PERSON', 'COLLECT COD', 'NONE', 'TAKE BACK RETURN'), 1 + pmod(hash(k, ln, 8), 4)),
       element_at(array('REG AIR', 'AIR', 'RAIL', 'SHIP', 'TRUCK', 'MAIL', 'FOB'), 1 + pmod(hash(k, ln, 9), 7)),
       concat_ws(' ', element_at(w, 1 + pmod(hash(k, ln, 10), 60)), element_at(w, 1 + pmod(hash(k, ln, 11), 60)))
FROM (SELECT k, odate, ln, p, i, q, ship, date_add(ship, 1 + pmod(hash(k, ln, 3), 30)) AS receipt
      FROM (SELECT k, odate, ln, 1 + pmod(hash(k, ln, 1), 2000) AS p, pmod(hash(k, ln, 2), 4) AS i,
                   CASE WHEN pmod(k, 1000) = 7 THEN 45 + pmod(hash(k, ln, 12), 6) ELSE 1 + pmod(hash(k, ln, 12), 50) END AS q,
                   date_add(odate, 1 + pmod(hash(k, ln, 13), 121)) AS ship
            FROM tpch_orders_base LATERAL VIEW explode(sequence(1, lines)) l AS ln))
CROSS JOIN tpch_words
;
CREATE TABLE orders (o_orderkey INT, o_custkey INT, o_orderstatus CHAR(1), o_totalprice DECIMAL(15,2), o_orderdate DATE,
                     o_orderpriority CHAR(15), o_clerk CHAR(15), o_shippriority INT, o_comment VARCHAR(79)) USING parquet
;
INSERT INTO orders
SELECT k, custkey, CASE WHEN f = n THEN 'F' WHEN f = 0 THEN 'O' ELSE 'P' END, total, odate, priority, clerk, 0, comment
FROM tpch_orders_base
JOIN (SELECT l_orderkey, COUNT(*) AS n, SUM(CASE WHEN l_linestatus = 'F' THEN 1 ELSE 0 END) AS f,
             CAST(SUM(l_extendedprice * (1 + l_tax) * (1 - l_discount)) AS DECIMAL(15,2)) AS total
      FROM lineitem GROUP BY l_orderkey) ON l_orderkey = k
