-- A small subset of the sakila sample database (BSD licence): the tables its seven views read,
-- a few rows each, and the views as the sample defines them.
CREATE TABLE country (country_id SMALLINT UNSIGNED NOT NULL PRIMARY KEY, country VARCHAR(50) NOT NULL);
CREATE TABLE city (city_id SMALLINT UNSIGNED NOT NULL PRIMARY KEY, city VARCHAR(50) NOT NULL,
  country_id SMALLINT UNSIGNED NOT NULL);
CREATE TABLE address (address_id SMALLINT UNSIGNED NOT NULL PRIMARY KEY, address VARCHAR(50) NOT NULL,
  district VARCHAR(20) NOT NULL, city_id SMALLINT UNSIGNED NOT NULL, postal_code VARCHAR(10),
  phone VARCHAR(20) NOT NULL);
CREATE TABLE store (store_id TINYINT UNSIGNED NOT NULL PRIMARY KEY, manager_staff_id TINYINT UNSIGNED NOT NULL,
  address_id SMALLINT UNSIGNED NOT NULL);
CREATE TABLE staff (staff_id TINYINT UNSIGNED NOT NULL PRIMARY KEY, first_name VARCHAR(45) NOT NULL,
  last_name VARCHAR(45) NOT NULL, address_id SMALLINT UNSIGNED NOT NULL, store_id TINYINT UNSIGNED NOT NULL);
CREATE TABLE customer (customer_id SMALLINT UNSIGNED NOT NULL PRIMARY KEY, store_id TINYINT UNSIGNED NOT NULL,
  first_name VARCHAR(45) NOT NULL, last_name VARCHAR(45) NOT NULL, address_id SMALLINT UNSIGNED NOT NULL,
  active TINYINT(1) NOT NULL DEFAULT 1);
CREATE TABLE actor (actor_id SMALLINT UNSIGNED NOT NULL PRIMARY KEY, first_name VARCHAR(45) NOT NULL,
  last_name VARCHAR(45) NOT NULL);
CREATE TABLE category (category_id TINYINT UNSIGNED NOT NULL PRIMARY KEY, name VARCHAR(25) NOT NULL);
CREATE TABLE film (film_id SMALLINT UNSIGNED NOT NULL PRIMARY KEY, title VARCHAR(128) NOT NULL,
  description TEXT, length SMALLINT UNSIGNED, rental_rate DECIMAL(4,2) NOT NULL DEFAULT 4.99,
  rating VARCHAR(5) DEFAULT 'G');
CREATE TABLE film_actor (actor_id SMALLINT UNSIGNED NOT NULL, film_id SMALLINT UNSIGNED NOT NULL,
  PRIMARY KEY (actor_id, film_id));
CREATE TABLE film_category (film_id SMALLINT UNSIGNED NOT NULL, category_id TINYINT UNSIGNED NOT NULL,
  PRIMARY KEY (film_id, category_id));
CREATE TABLE inventory (inventory_id MEDIUMINT UNSIGNED NOT NULL PRIMARY KEY, film_id SMALLINT UNSIGNED NOT NULL,
  store_id TINYINT UNSIGNED NOT NULL);
CREATE TABLE rental (rental_id INT NOT NULL PRIMARY KEY, inventory_id MEDIUMINT UNSIGNED NOT NULL,
  customer_id SMALLINT UNSIGNED NOT NULL, staff_id TINYINT UNSIGNED NOT NULL);
CREATE TABLE payment (payment_id SMALLINT UNSIGNED NOT NULL PRIMARY KEY, customer_id SMALLINT UNSIGNED NOT NULL,
  staff_id TINYINT UNSIGNED NOT NULL, rental_id INT, amount DECIMAL(5,2) NOT NULL);

INSERT INTO country VALUES (1,'Canada'),(2,'Australia');
INSERT INTO city VALUES (1,'Lethbridge',1),(2,'Woodridge',2);
INSERT INTO address VALUES (1,'47 MySakila Drive','Alberta',1,NULL,''),(2,'28 MySQL Boulevard','QLD',2,NULL,''),
  (3,'23 Workhaven Lane','Alberta',1,'','14033335568'),(4,'1411 Lillydale Drive','QLD',2,'','6172235589'),
  (5,'1913 Hanoi Way','Nagasaki',1,'35200','28303384290'),(6,'1121 Loja Avenue','California',2,'17886','838635286649');
INSERT INTO store VALUES (1,1,1),(2,2,2);
INSERT INTO staff VALUES (1,'Mike','Hillyer',3,1),(2,'Jon','Stephens',4,2);
INSERT INTO customer VALUES (1,1,'MARY','SMITH',5,1),(2,1,'PATRICIA','JOHNSON',6,0),(3,2,'LINDA','WILLIAMS',5,1);
INSERT INTO actor VALUES (1,'PENELOPE','GUINESS'),(2,'NICK','WAHLBERG');
INSERT INTO category VALUES (1,'Action'),(2,'Animation');
INSERT INTO film VALUES (1,'ACADEMY DINOSAUR','An epic drama',86,0.99,'PG'),(2,'ACE GOLDFINGER','A thriller',48,4.99,'G'),
  (3,'ADAPTATION HOLES',NULL,50,2.99,'NC-17');
INSERT INTO film_actor VALUES (1,1),(1,2),(2,1),(2,3);
INSERT INTO film_category VALUES (1,1),(2,2),(3,1);
INSERT INTO inventory VALUES (1,1,1),(2,2,1),(3,3,2);
INSERT INTO rental VALUES (1,1,1,1),(2,2,2,1),(3,3,3,2);
INSERT INTO payment VALUES (1,1,1,1,2.99),(2,2,1,2,0.99),(3,3,2,3,5.99);

CREATE VIEW customer_list AS
SELECT cu.customer_id AS ID, CONCAT(cu.first_name, _utf8mb4' ', cu.last_name) AS name, a.address AS address,
  a.postal_code AS `zip code`, a.phone AS phone, city.city AS city, country.country AS country,
  IF(cu.active, _utf8mb4'active',_utf8mb4'') AS notes, cu.store_id AS SID
FROM customer AS cu JOIN address AS a ON cu.address_id = a.address_id JOIN city ON a.city_id = city.city_id
  JOIN country ON city.country_id = country.country_id;

CREATE VIEW film_list AS
SELECT film.film_id AS FID, film.title AS title, film.description AS description, category.name AS category,
  film.rental_rate AS price, film.length AS length, film.rating AS rating,
  GROUP_CONCAT(CONCAT(actor.first_name, _utf8mb4' ', actor.last_name) SEPARATOR ', ') AS actors
FROM film LEFT JOIN film_category ON film_category.film_id = film.film_id
  LEFT JOIN category ON category.category_id = film_category.category_id
  LEFT JOIN film_actor ON film.film_id = film_actor.film_id
  LEFT JOIN actor ON film_actor.actor_id = actor.actor_id
GROUP BY film.film_id, category.name;

CREATE VIEW nicer_but_slower_film_list AS
SELECT film.film_id AS FID, film.title AS title, film.description AS description, category.name AS category,
  film.rental_rate AS price, film.length AS length, film.rating AS rating,
  GROUP_CONCAT(CONCAT(CONCAT(UCASE(SUBSTR(actor.first_name,1,1)),
    LCASE(SUBSTR(actor.first_name,2,LENGTH(actor.first_name))),_utf8mb4' ',CONCAT(UCASE(SUBSTR(actor.last_name,1,1)),
    LCASE(SUBSTR(actor.last_name,2,LENGTH(actor.last_name)))))) SEPARATOR ', ') AS actors
FROM film LEFT JOIN film_category ON film_category.film_id = film.film_id
  LEFT JOIN category ON category.category_id = film_category.category_id
  LEFT JOIN film_actor ON film.film_id = film_actor.film_id
  LEFT JOIN actor ON film_actor.actor_id = actor.actor_id
GROUP BY film.film_id, category.name;

CREATE VIEW staff_list AS
SELECT s.staff_id AS ID, CONCAT(s.first_name, _utf8mb4' ', s.last_name) AS name, a.address AS address,
  a.postal_code AS `zip code`, a.phone AS phone, city.city AS city, country.country AS country, s.store_id AS SID
FROM staff AS s JOIN address AS a ON s.address_id = a.address_id JOIN city ON a.city_id = city.city_id
  JOIN country ON city.country_id = country.country_id;

CREATE VIEW sales_by_store AS
SELECT CONCAT(c.city, _utf8mb4',', cy.country) AS store, CONCAT(m.first_name, _utf8mb4' ', m.last_name) AS manager,
  SUM(p.amount) AS total_sales
FROM payment AS p
INNER JOIN rental AS r ON p.rental_id = r.rental_id
INNER JOIN inventory AS i ON r.inventory_id = i.inventory_id
INNER JOIN store AS s ON i.store_id = s.store_id
INNER JOIN address AS a ON s.address_id = a.address_id
INNER JOIN city AS c ON a.city_id = c.city_id
INNER JOIN country AS cy ON c.country_id = cy.country_id
INNER JOIN staff AS m ON s.manager_staff_id = m.staff_id
GROUP BY s.store_id
ORDER BY cy.country, c.city;

CREATE VIEW sales_by_film_category AS
SELECT c.name AS category, SUM(p.amount) AS total_sales
FROM payment AS p
INNER JOIN rental AS r ON p.rental_id = r.rental_id
INNER JOIN inventory AS i ON r.inventory_id = i.inventory_id
INNER JOIN film AS f ON i.film_id = f.film_id
INNER JOIN film_category AS fc ON f.film_id = fc.film_id
INNER JOIN category AS c ON fc.category_id = c.category_id
GROUP BY c.name
ORDER BY total_sales DESC;

CREATE VIEW actor_info AS
SELECT a.actor_id, a.first_name, a.last_name,
  GROUP_CONCAT(DISTINCT CONCAT(c.name, ': ',
    (SELECT GROUP_CONCAT(f.title ORDER BY f.title SEPARATOR ', ') FROM film f
     INNER JOIN film_category fc ON f.film_id = fc.film_id INNER JOIN film_actor fa ON f.film_id = fa.film_id
     WHERE fc.category_id = c.category_id AND fa.actor_id = a.actor_id))
    ORDER BY c.name SEPARATOR '; ') AS film_info
FROM actor a LEFT JOIN film_actor fa ON a.actor_id = fa.actor_id
  LEFT JOIN film_category fc ON fa.film_id = fc.film_id
  LEFT JOIN category c ON fc.category_id = c.category_id
GROUP BY a.actor_id, a.first_name, a.last_name;
