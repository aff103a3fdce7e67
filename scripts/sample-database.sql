-- A small sample database for trying the program on a throwaway server.
CREATE DATABASE IF NOT EXISTS velunder_sample DEFAULT CHARACTER SET utf8mb4;
USE velunder_sample;
CREATE TABLE IF NOT EXISTS customers (
  id int(11) NOT NULL AUTO_INCREMENT,
  name varchar(80) NOT NULL DEFAULT '',
  city varchar(40) DEFAULT NULL,
  joined datetime NOT NULL DEFAULT '2000-01-01 00:00:00',
  PRIMARY KEY (id),
  KEY city (city)
) ENGINE=InnoDB;
CREATE TABLE IF NOT EXISTS products (
  code varchar(20) NOT NULL,
  title varchar(120) NOT NULL,
  price decimal(10,2) NOT NULL DEFAULT '0.00',
  weight double DEFAULT NULL,
  notes text,
  PRIMARY KEY (code)
) ENGINE=InnoDB;
CREATE TABLE IF NOT EXISTS orders (
  id int(11) NOT NULL AUTO_INCREMENT,
  customer_id int(11) NOT NULL,
  product_code varchar(20) NOT NULL,
  quantity smallint(6) NOT NULL DEFAULT '1',
  ordered_at datetime DEFAULT NULL,
  PRIMARY KEY (id),
  KEY customer (customer_id, ordered_at)
) ENGINE=InnoDB;
INSERT INTO customers (name, city, joined) VALUES
  ('Ada Lovelace', 'London', '2001-02-03 04:05:06'),
  ('Jürgen Weiß', 'Köln', '2010-10-10 10:10:10'),
  ('Ηλέκτρα Παππά', 'Αθήνα', '2015-05-05 05:05:05'),
  ('山田太郎', '東京', '2020-12-31 23:59:59');
INSERT INTO products (code, title, price, weight, notes) VALUES
  ('P-100', 'Tea pot', 24.90, 0.85, 'Porcelain, 1 litre'),
  ('P-200', 'Cup "Classic"', 6.50, 0.2, NULL),
  ('P-300', 'Spoon', 1.25, 0.03, 'Stainless steel');
INSERT INTO orders (customer_id, product_code, quantity, ordered_at) VALUES
  (1, 'P-100', 1, '2021-01-01 10:00:00'),
  (2, 'P-200', 6, '2021-02-02 11:30:00'),
  (4, 'P-300', 12, NULL);
