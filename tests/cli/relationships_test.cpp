// Foreign keys and relationships both ways, run as a user would run velunder-cli against the
// test server: a MySQL database with one-to-many, many-to-many, self-referencing and two-column
// foreign keys into both Access versions, read back by mdb-schema, our schema and check; orphan
// rows and what Access cannot express reported; nwind and indexTestV2000 into InnoDB with their
// relationships as foreign keys; and the round trip MySQL -> Access -> MySQL.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CliRun.h"
#include "SakilaShape.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "mysql/ReadOnlyQuery.h"

using namespace velunder::test;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

fs::path scratchDir() {
    return processTempDir("velunder-relationships");
}

// velunder-cli with `args` (already quoted), with the test server's login when given.
CliOutcome cli(const std::string& args, const ServerSettings* server = nullptr) {
    return runApart(cliCommand(args, server));
}

std::string q(const std::string& s) {
    return shellQuote(s);
}

std::vector<std::string> select(ScratchDatabase& db, const std::string& sql) {
    return queryRows(db.admin(), sql);
}

// Every foreign key of a database: name, table, columns, referenced table and columns, rules.
std::vector<std::string> constraints(ScratchDatabase& db) {
    return select(
        db,
        "SELECT rc.CONSTRAINT_NAME, rc.TABLE_NAME, GROUP_CONCAT(k.COLUMN_NAME ORDER BY "
        "k.ORDINAL_POSITION), rc.REFERENCED_TABLE_NAME, GROUP_CONCAT(k.REFERENCED_COLUMN_NAME "
        "ORDER BY k.ORDINAL_POSITION), rc.UPDATE_RULE, rc.DELETE_RULE FROM "
        "information_schema.REFERENTIAL_CONSTRAINTS rc JOIN information_schema.KEY_COLUMN_USAGE k "
        "ON k.CONSTRAINT_SCHEMA = rc.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = rc.CONSTRAINT_NAME "
        "AND k.TABLE_NAME = rc.TABLE_NAME WHERE rc.CONSTRAINT_SCHEMA = '" +
            db.name() + "' GROUP BY rc.CONSTRAINT_NAME, rc.TABLE_NAME ORDER BY 1, 2");
}

// Index names of each table, as the server lists them.
std::vector<std::string> indexes(ScratchDatabase& db) {
    return select(db,
                  "SELECT DISTINCT TABLE_NAME, INDEX_NAME, NON_UNIQUE FROM "
                  "information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
                      db.name() + "' ORDER BY 1, 2");
}

void execute(ScratchDatabase& db, const std::vector<std::string>& statements) {
    db.admin().execute("USE " + db.quoted());
    for (const auto& s : statements) {
        db.admin().execute(s);
    }
}

// A shop: orders of a customer (by id, cascading, and by code, a unique column), employees
// reporting to an employee (set to null when the boss goes), a link table between orders and
// products (many-to-many) and shipments naming a line of it by both columns.
void makeShop(ScratchDatabase& db) {
    execute(db, {
                    "CREATE TABLE customers (id INT PRIMARY KEY, code VARCHAR(10) NOT NULL, "
                    "name VARCHAR(40), UNIQUE KEY code (code)) ENGINE=InnoDB",
                    "CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, customer_code "
                    "VARCHAR(10), CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) "
                    "REFERENCES customers (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
                    "fk_orders_code FOREIGN KEY (customer_code) REFERENCES customers (code) ON "
                    "UPDATE CASCADE) ENGINE=InnoDB",
                    "CREATE TABLE employees (id INT PRIMARY KEY, boss INT, CONSTRAINT fk_boss "
                    "FOREIGN KEY (boss) REFERENCES employees (id) ON DELETE SET NULL) "
                    "ENGINE=InnoDB",
                    "CREATE TABLE products (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB",
                    "CREATE TABLE order_products (order_id INT, product_id INT, PRIMARY KEY "
                    "(order_id, product_id), CONSTRAINT fk_op_order FOREIGN KEY (order_id) "
                    "REFERENCES orders (id) ON DELETE CASCADE, CONSTRAINT fk_op_product FOREIGN "
                    "KEY (product_id) REFERENCES products (id)) ENGINE=InnoDB",
                    "CREATE TABLE shipments (id INT PRIMARY KEY, order_id INT NOT NULL, "
                    "product_id INT NOT NULL, CONSTRAINT fk_ship_line FOREIGN KEY (order_id, "
                    "product_id) REFERENCES order_products (order_id, product_id)) ENGINE=InnoDB",
                    "INSERT INTO customers VALUES (1, 'ALFKI', 'Alfreds'), (2, 'BONAP', 'Bon')",
                    "INSERT INTO orders VALUES (10, 1, 'ALFKI'), (11, 2, 'bonap'), (12, NULL, "
                    "NULL)",
                    "INSERT INTO employees VALUES (1, NULL), (2, 1), (3, 2)",
                    "INSERT INTO products VALUES (100, 'tea'), (101, 'cake')",
                    "INSERT INTO order_products VALUES (10, 100), (10, 101), (11, 100)",
                    "INSERT INTO shipments VALUES (1, 10, 101), (2, 11, 100)",
                });
}

json schemaOf(const fs::path& file) {
    auto r = run(velunder::test::cli() + " schema " + q(file.string()));
    EXPECT_EQ(r.status, 0);
    return json::parse(r.out);
}

const json* relationship(const json& schema, const std::string& name) {
    for (const auto& r : schema["relationships"]) {
        if (r["name"] == name) {
            return &r;
        }
    }
    return nullptr;
}

size_t foreignKeyLines(const fs::path& file) {
    size_t n = 0;
    for (const auto& l : lines(run("mdb-schema " + q(file.string()) + " mysql 2>/dev/null").out)) {
        n += l.find("FOREIGN KEY") != std::string::npos;
    }
    return n;
}

bool checks(const fs::path& file) {
    auto r = run(velunder::test::cli() + " check " + q(file.string()) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0;
}

}  // namespace

TEST(RelationshipsToAccess, EveryKindOfForeignKeyInEachVersion) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    makeShop(db);
    for (const std::string version : {"2000", "97", "2016"}) {
        SCOPED_TRACE("Access " + version);
        const fs::path file =
            scratchDir() / ("shop" + version + (version == "2016" ? ".accdb" : ".mdb"));
        fs::remove(file);
        CliOutcome r = cli("to-access --database " + q(db.name()) + " --out " + q(file.string()) +
                               " --access-version " + version,
                           &server);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(checks(file));
        json schema = schemaOf(file);
        ASSERT_EQ(schema["relationships"].size(), 6u) << schema["relationships"].dump(1);
        for (const auto& rel : schema["relationships"]) {
            EXPECT_TRUE(rel["enforced"].get<bool>()) << rel.dump();
        }
        const json* customer = relationship(schema, "fk_orders_customer");
        ASSERT_TRUE(customer);
        EXPECT_EQ((*customer)["table"], "orders");
        EXPECT_EQ((*customer)["referencedTable"], "customers");
        EXPECT_TRUE((*customer)["cascadeUpdates"].get<bool>());
        EXPECT_TRUE((*customer)["cascadeDeletes"].get<bool>());
        EXPECT_EQ((*relationship(schema, "fk_orders_code"))["referencedColumns"],
                  json::array({"code"}));
        EXPECT_TRUE((*relationship(schema, "fk_boss"))["cascadeNull"].get<bool>());
        EXPECT_EQ((*relationship(schema, "fk_ship_line"))["columns"],
                  json::array({"order_id", "product_id"}));
        EXPECT_FALSE((*relationship(schema, "fk_op_product"))["cascadeDeletes"].get<bool>());
        // mdbtools' relationship export: a line per column pair.
        EXPECT_EQ(foreignKeyLines(file), 7u);
    }
}

TEST(RelationshipsToAccess, FolderModeAndStructuresOnly) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase a(server, "_a");
    ScratchDatabase b(server, "_b");
    makeShop(a);
    makeShop(b);
    const fs::path dir = scratchDir() / "folder";
    fs::remove_all(dir);
    fs::create_directories(dir);
    CliOutcome r = cli("to-access --databases " + q(a.name() + "," + b.name()) + " --out-dir " +
                           q(dir.string()) + " --structure-only",
                       &server);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& name : {a.name(), b.name()}) {
        const fs::path file = dir / (name + ".mdb");
        EXPECT_TRUE(checks(file));
        EXPECT_EQ(schemaOf(file)["relationships"].size(), 6u) << file;
    }
}

// Rows that break a foreign key (the server let them in with its checks off) make the
// relationship unenforced, said once with the count; what Access has no form for is left out
// with the reason. Nothing of it is an error.
TEST(RelationshipsToAccess, OrphansAndWhatAccessCannotExpress) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    execute(db, {
                    "CREATE TABLE parent (id INT PRIMARY KEY, tag INT, KEY tag (tag)) "
                    "ENGINE=InnoDB",
                    "CREATE TABLE child (id INT PRIMARY KEY, parent_id INT, tag INT, other INT, "
                    "CONSTRAINT fk_child_parent FOREIGN KEY (parent_id) REFERENCES parent (id), "
                    "CONSTRAINT fk_child_tag FOREIGN KEY (tag) REFERENCES parent (tag), "
                    "CONSTRAINT fk_child_null FOREIGN KEY (other) REFERENCES parent (id) ON "
                    "UPDATE SET NULL) ENGINE=InnoDB",
                    "INSERT INTO parent VALUES (1, 5), (2, 6)",
                    "SET SESSION foreign_key_checks = 0",
                    "INSERT INTO child VALUES (1, 1, 5, 1), (2, 98, NULL, NULL), (3, 99, NULL, "
                    "NULL), (4, NULL, NULL, NULL)",
                    "SET SESSION foreign_key_checks = 1",
                });
    const fs::path file = scratchDir() / "orphans.mdb";
    fs::remove(file);
    CliOutcome r =
        cli("to-access --database " + q(db.name()) + " --out " + q(file.string()), &server);
    EXPECT_EQ(r.status, 0) << r.err;
    auto said = [&](const std::string& text) { return r.err.find(text) != std::string::npos; };
    EXPECT_TRUE(
        said("Relationship 'fk_child_parent' was made without enforced integrity: 2 rows "
             "of table 'child' name no row of table 'parent'."))
        << r.err;
    EXPECT_TRUE(
        said("Foreign key `fk_child_tag` of table `child` was left out of the Access "
             "file: relationship 'fk_child_tag': the referenced column (tag) of table "
             "'parent' have no unique index"))
        << r.err;
    EXPECT_TRUE(
        said("Foreign key `fk_child_null` of table `child` was left out of the Access "
             "file: Access has nothing like ON UPDATE SET NULL."))
        << r.err;
    EXPECT_EQ(lines(r.err).size(), 3u) << r.err;
    EXPECT_TRUE(checks(file));
    json schema = schemaOf(file);
    ASSERT_EQ(schema["relationships"].size(), 1u);
    EXPECT_FALSE(schema["relationships"][0]["enforced"].get<bool>());
    EXPECT_EQ(run("mdb-export " + q(file.string()) + " child | wc -l").out, "5\n");

    // Left out on request: no relationship, no remark.
    fs::remove(file);
    r = cli(
        "to-access --no-relationships --database " + q(db.name()) + " --out " + q(file.string()),
        &server);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(schemaOf(file)["relationships"].empty());
}

// sakila's keys are unsigned smallint and tinyint auto_increment columns, which become Long
// Integer AutoNumbers, while the columns naming them keep their own width: each referencing
// column takes the type of its key, so all 22 foreign keys hold, said in one remark. By default
// the geometry (and the enum and set) refuse the conversion; its variant without the types Access
// lacks converts as it is.
TEST(RelationshipsToAccess, SakilaKeepsAllItsForeignKeys) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    for (const bool variant : {false, true}) {
        SCOPED_TRACE(variant ? "sakila_v" : "sakila");
        ScratchDatabase db(server);
        loadSakila(db, variant);
        // The full-text key over a varchar(255) and a text column becomes an Access index that
        // the way back cannot make into a MySQL key (too long); that is the text keys' concern,
        // not the relationships'.
        execute(db, {"ALTER TABLE film_text DROP INDEX idx_title_description"});
        const fs::path file = scratchDir() / "sakila.mdb";
        fs::remove(file);
        const std::string convert =
            "to-access --database " + q(db.name()) + " --out " + q(file.string());
        if (!variant) {
            CliOutcome refused = cli(convert, &server);
            EXPECT_EQ(refused.status, 1);
            // The first type Access lacks, in table order, ends it: the file is not finished, so
            // nothing is said about relationships.
            EXPECT_EQ(refused.err,
                      "Exception--Unknown data type: geometry while creating field location\n"
                      "The copy into \"" +
                          file.string() + "\" did not finish, so no file was made.\n");
            fs::remove(file);
        }
        CliOutcome r = cli(convert + (variant ? "" : " --all-types") + " --verify", &server);
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        std::vector<std::string> remarks = lines(r.err);
        if (!variant) {
            // The geometry is there only when every type is asked for.
            ASSERT_FALSE(remarks.empty());
            EXPECT_EQ(remarks[0],
                      "Index `idx_location` of table `address` was left out: Access has no "
                      "spatial index.");
            remarks.erase(remarks.begin());
        }
        ASSERT_EQ(remarks.size(), 1u) << r.err;
        EXPECT_TRUE(
            remarks[0].starts_with("Columns that took the Access type of the column they "
                                   "refer to, so that their relationships hold: "))
            << r.err;
        // Every type asked for, a smallint unsigned is a Long Integer of its own.
        EXPECT_EQ(remarks[0].find("`film_actor`.`actor_id` (Integer to Long Integer)") !=
                      std::string::npos,
                  variant);
        EXPECT_NE(remarks[0].find("`film`.`language_id` (" +
                                  std::string(variant ? "Integer" : "Byte") + " to Long Integer)"),
                  std::string::npos);
        EXPECT_EQ(r.out.find("DIFF"), std::string::npos) << r.out;
        EXPECT_TRUE(checks(file));
        json schema = schemaOf(file);
        ASSERT_EQ(schema["relationships"].size(), 22u) << schema["relationships"].dump(1);
        for (const auto& rel : schema["relationships"]) {
            EXPECT_TRUE(rel["enforced"].get<bool>()) << rel.dump();
        }
        EXPECT_TRUE((*relationship(schema, "fk_payment_rental"))["cascadeNull"].get<bool>());
        EXPECT_EQ(foreignKeyLines(file), 22u);

        // Back into MySQL: the 22 foreign keys again, and the same values.
        ScratchDatabase back(server);
        CliOutcome m = cli("to-mysql --file " + q(file.string()) + " --database " + q(back.name()) +
                               " --table-type InnoDB --verify",
                           &server);
        EXPECT_EQ(m.status, 0) << m.err << m.out;
        EXPECT_EQ(constraints(back).size(), 22u);
        EXPECT_EQ(m.out.find("DIFF"), std::string::npos) << m.out;
    }
}

// A column naming keys of two types cannot take both: it keeps its own and the relationship to
// the other type is left out with the file's reason. A widened key passes its type on to the
// columns that name it.
TEST(RelationshipsToAccess, ReferencingColumnsTakeTheirKeysTypeOnlyWhereItHolds) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server);
    execute(db, {
                    "CREATE TABLE a (id SMALLINT AUTO_INCREMENT PRIMARY KEY) ENGINE=InnoDB",
                    "CREATE TABLE b (id SMALLINT PRIMARY KEY) ENGINE=InnoDB",
                    "CREATE TABLE c (id INT PRIMARY KEY, x SMALLINT, CONSTRAINT fk_c_a FOREIGN "
                    "KEY (x) REFERENCES a (id), CONSTRAINT fk_c_b FOREIGN KEY (x) REFERENCES b "
                    "(id)) ENGINE=InnoDB",
                    "CREATE TABLE d (k SMALLINT PRIMARY KEY, CONSTRAINT fk_d_a FOREIGN KEY (k) "
                    "REFERENCES a (id)) ENGINE=InnoDB",
                    "CREATE TABLE e (id INT PRIMARY KEY, y SMALLINT, CONSTRAINT fk_e_d FOREIGN "
                    "KEY (y) REFERENCES d (k)) ENGINE=InnoDB",
                    "INSERT INTO a VALUES (1), (32767)",
                    "INSERT INTO b VALUES (32767)",
                    "INSERT INTO c VALUES (1, 32767)",
                    "INSERT INTO d VALUES (1)",
                    "INSERT INTO e VALUES (1, 1), (2, NULL)",
                });
    for (const std::string version : {"2000", "97"}) {
        SCOPED_TRACE("Access " + version);
        const fs::path file = scratchDir() / ("widen" + version + ".mdb");
        fs::remove(file);
        CliOutcome r = cli("to-access --verify --database " + q(db.name()) + " --out " +
                               q(file.string()) + " --access-version " + version,
                           &server);
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        const std::vector<std::string> remarks = lines(r.err);
        ASSERT_EQ(remarks.size(), 2u) << r.err;
        EXPECT_EQ(remarks[0],
                  "Columns that took the Access type of the column they refer to, so that their "
                  "relationships hold: `d`.`k` (Integer to Long Integer), `e`.`y` (Integer to "
                  "Long Integer).")
            << r.err;
        EXPECT_NE(remarks[1].find("Foreign key `fk_c_a` of table `c` was left out"),
                  std::string::npos);
        EXPECT_NE(remarks[1].find("Access relates columns of one type only"), std::string::npos);
        json schema = schemaOf(file);
        EXPECT_EQ(schema["relationships"].size(), 3u) << schema["relationships"].dump(1);
        EXPECT_TRUE(relationship(schema, "fk_c_b"));
        EXPECT_TRUE(checks(file));
    }
}

// Access files into InnoDB: every relationship a foreign key with its rules, named after it,
// after all CREATE TABLE statements; the hidden indexes of relationships are no keys; every row
// is loaded whatever the order of the tables.
TEST(RelationshipsToMySql, CorpusRelationshipsBecomeForeignKeys) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    {
        const std::string file = (corpus / "jet3/nwind.mdb").string();
        CliOutcome script =
            cli("to-mysql --file " + q(file) + " --database n --table-type InnoDB --script-only");
        ASSERT_EQ(script.status, 0) << script.err;
        const size_t lastTable = script.out.rfind("CREATE TABLE");
        const size_t firstKey = script.out.find("FOREIGN KEY");
        ASSERT_NE(firstKey, std::string::npos);
        EXPECT_LT(lastTable, firstKey);
        EXPECT_NE(script.out.find("ALTER TABLE `Orders` ADD CONSTRAINT `CustomersOrders` FOREIGN "
                                  "KEY (`CustomerID`) REFERENCES `Customers` (`CustomerID`) ON "
                                  "DELETE RESTRICT ON UPDATE CASCADE;\r\n"),
                  std::string::npos)
            << script.out;
        EXPECT_EQ(script.out.find("`.r"), std::string::npos);

        ScratchDatabase db(server);
        CliOutcome r = cli(
            "to-mysql --file " + q(file) + " --database " + q(db.name()) + " --table-type InnoDB",
            &server);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(constraints(db),
                  (std::vector<std::string>{
                      "CategoriesProducts|Products|CategoryID|Categories|CategoryID|RESTRICT|"
                      "RESTRICT",
                      "CustomersOrders|Orders|CustomerID|Customers|CustomerID|CASCADE|RESTRICT",
                      "EmployeesOrders|Orders|EmployeeID|Employees|EmployeeID|RESTRICT|RESTRICT",
                      "OrdersOrder Details|Order Details|OrderID|Orders|OrderID|RESTRICT|CASCADE",
                      "ProductsOrder Details|Order Details|ProductID|Products|ProductID|RESTRICT|"
                      "RESTRICT",
                      "ShippersOrders|Orders|ShipVia|Shippers|ShipperID|RESTRICT|RESTRICT",
                      "SuppliersProducts|Products|SupplierID|Suppliers|SupplierID|RESTRICT|"
                      "RESTRICT"}));
        EXPECT_EQ(select(db, "SELECT COUNT(*) FROM " + db.quoted() + ".`Order Details`"),
                  std::vector<std::string>{"2155"});
        EXPECT_EQ(select(db, "SELECT COUNT(*) FROM " + db.quoted() + ".`Orders`"),
                  std::vector<std::string>{"830"});
        for (const auto& ix : indexes(db)) {
            EXPECT_EQ(ix.find("|.r"), std::string::npos) << ix;
        }
    }
    {
        ScratchDatabase db(server);
        CliOutcome r = cli("to-mysql --file " + q((corpus / "jet4/indexTestV2000.mdb").string()) +
                               " --database " + q(db.name()) + " --table-type InnoDB",
                           &server);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(constraints(db), (std::vector<std::string>{
                                       "Table2Table1|Table1|otherfk1|Table2|id|RESTRICT|CASCADE",
                                       "Table3Table1|Table1|otherfk2|Table3|id|CASCADE|RESTRICT"}));
        // The plain index and the primary key over id both stay.
        EXPECT_EQ(select(db,
                         "SELECT INDEX_NAME, NON_UNIQUE FROM information_schema.STATISTICS "
                         "WHERE TABLE_SCHEMA = '" +
                             db.name() + "' AND TABLE_NAME = 'Table2' ORDER BY 1"),
                  (std::vector<std::string>{"id|1", "PRIMARY|0"}));
    }
}

// MyISAM ignores foreign keys: the script holds them as comments, said once.
TEST(RelationshipsToMySql, MyIsamGetsThemAsComments) {
    VELUNDER_REQUIRE_CORPUS(corpus);
    CliOutcome r = cli("to-mysql --file " + q((corpus / "jet3/nwind.mdb").string()) +
                       " --database n --table-type MyISAM --script-only");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("-- ALTER TABLE `Orders` ADD CONSTRAINT `CustomersOrders` FOREIGN KEY"),
              std::string::npos);
    EXPECT_EQ(r.out.find("\nALTER TABLE"), std::string::npos);
    EXPECT_NE(r.err.find("MyISAM tables ignore foreign keys: the 7 relationships of the Access "
                         "file are written as comments in the script."),
              std::string::npos)
        << r.err;
    r = cli("to-mysql --file " + q((corpus / "jet3/nwind.mdb").string()) +
            " --database n --table-type InnoDB --script-only --no-relationships");
    EXPECT_EQ(r.out.find("FOREIGN KEY"), std::string::npos);
    EXPECT_EQ(r.err.find("relationship"), std::string::npos) << r.err;
}

// A relationship Access does not enforce is a comment; made a foreign key in the review, its
// orphan rows are loaded and reported by constraint and count.
TEST(RelationshipsToMySql, OrphansAreReportedNotHidden) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "_src");
    execute(source, {"CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB",
                     "CREATE TABLE child (id INT PRIMARY KEY, parent_id INT, CONSTRAINT "
                     "fk_child_parent FOREIGN KEY (parent_id) REFERENCES parent (id)) "
                     "ENGINE=InnoDB",
                     "INSERT INTO parent VALUES (1)", "SET SESSION foreign_key_checks = 0",
                     "INSERT INTO child VALUES (1, 1), (2, 7), (3, 8)",
                     "SET SESSION foreign_key_checks = 1"});
    const fs::path file = scratchDir() / "loose.mdb";
    fs::remove(file);
    ASSERT_EQ(
        cli("to-access --database " + q(source.name()) + " --out " + q(file.string()), &server)
            .status,
        0);
    {
        ScratchDatabase db(server);
        CliOutcome r = cli("to-mysql --file " + q(file.string()) + " --database " + q(db.name()) +
                               " --table-type InnoDB",
                           &server);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("Relationships the Access file does not enforce are written as "
                             "comments, not as foreign keys: `fk_child_parent`."),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(constraints(db).empty());
    }
    {
        ScratchDatabase db(server);
        setenv("VISUAL", "sed -i 's/^-- Not enforced in the Access file: //'", 1);
        CliOutcome r = cli("to-mysql --review --file " + q(file.string()) + " --database " +
                               q(db.name()) + " --table-type InnoDB",
                           &server);
        unsetenv("VISUAL");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Foreign key `fk_child_parent` of table `child`: 2 rows name no row "
                             "of table `parent`."),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(constraints(db).size(), 1u);
        EXPECT_EQ(select(db, "SELECT COUNT(*) FROM " + db.quoted() + ".child"),
                  std::vector<std::string>{"3"});
    }
}

// MySQL -> Access -> MySQL keeps every constraint, with its name, columns and rules, and the
// indexes the server made for them.
TEST(RelationshipsRoundTrip, SameConstraintsBack) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "_src");
    makeShop(source);
    for (const std::string version : {"2000", "97"}) {
        SCOPED_TRACE("Access " + version);
        const fs::path file = scratchDir() / ("round" + version + ".mdb");
        fs::remove(file);
        ASSERT_EQ(cli("to-access --database " + q(source.name()) + " --out " + q(file.string()) +
                          " --access-version " + version,
                      &server)
                      .status,
                  0);
        ScratchDatabase back(server);
        CliOutcome r = cli("to-mysql --file " + q(file.string()) + " --database " + q(back.name()) +
                               " --table-type InnoDB",
                           &server);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(constraints(back), constraints(source));
        EXPECT_EQ(indexes(back), indexes(source));
        EXPECT_EQ(select(back, "SELECT COUNT(*) FROM " + back.quoted() + ".shipments"),
                  std::vector<std::string>{"2"});
    }
}
