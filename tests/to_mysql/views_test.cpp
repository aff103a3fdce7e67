// nwind.mdb into the test server with its saved queries as views: each view created by the
// server, in an order it accepts, returning the rows the query means on the copied data (written
// out by hand here), and what is left behind named in the script and the end message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingMessageSink.h"
#include "ScratchDatabase.h"
#include "TestEnv.h"
#include "module/DataAccMySql.h"
#include "mysql/Quote.h"
#include "mysql/ReadOnlyQuery.h"

namespace velunder {
namespace {

using test::RecordingMessageSink;
using test::ScratchDatabase;

using Rows = std::vector<std::vector<std::string>>;

Rows query(mysql::Connection& c, const std::string& sql) {
    mysql::ReadOnlyQuery q(c);
    q.setSql(sql);
    q.open();
    Rows rows;
    for (; !q.eof(); q.next()) {
        std::vector<std::string> row;
        for (size_t i = 0; i < q.fieldCount(); ++i) {
            row.push_back(q.field(i).isNull() ? "<NULL>" : q.field(i).asText());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

struct Export {
    std::string script;
    std::vector<std::string> notices;
};

Export exportNwind(const test::ServerSettings& s, const std::string& db, bool views,
                   bool scriptOnly) {
    RecordingMessageSink sink;
    TDataModAcMySql m(sink);
    m.SetHostName(s.host);
    m.SetPort(s.port);
    m.SetUserName(s.user);
    m.SetPassword(s.password);
    m.SetDatabaseName("");
    m.ExportViews = views;
    Export out;
    m.OnNotice = [&](const std::string& text) { out.notices.push_back(text); };
    if (scriptOnly) {
        m.OnEditSql = [](TDataModAbstract*, bool& proceed) { proceed = false; };
    }
    m.ConvertToServer(db, (test::corpusDir() / "jet3/nwind.mdb").string(), "InnoDB", false);
    out.script = m.SqlScript;
    EXPECT_EQ(sink.messages, std::vector<std::string>{});
    return out;
}

TEST(Views, NwindSelectQueriesRunAsViewsOnTheCopiedRows) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    ScratchDatabase db(server, "_views");
    Export e = exportNwind(server, db.name(), true, false);
    mysql::Connection& c = db.admin();
    c.execute("USE " + db.quoted());

    Rows views = query(c, "SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = " +
                              mysql::quoteString(db.name()) + " ORDER BY TABLE_NAME");
    EXPECT_EQ(views.size(), 17u);

    // TOP 10 with ORDER BY.
    EXPECT_EQ(query(c, "SELECT * FROM `Ten Most Expensive Products`"),
              (Rows{{"Côte de Blaye", "263.5000"},
                    {"Thüringer Rostbratwurst", "123.7900"},
                    {"Mishi Kobe Niku", "97.0000"},
                    {"Sir Rodney's Marmalade", "81.0000"},
                    {"Carnarvon Tigers", "62.5000"},
                    {"Raclette Courdavault", "55.0000"},
                    {"Manjimup Dried Apples", "53.0000"},
                    {"Tarte au sucre", "49.3000"},
                    {"Ipoh Coffee", "46.0000"},
                    {"Rössle Sauerkraut", "45.6000"}}));
    // A join with a computed column: the order lines of 10248 and 10250 from Order Details and
    // Products, ExtendedPrice = CCur(UnitPrice * Quantity * (1 - Discount) / 100) * 100.
    EXPECT_EQ(query(c,
                    "SELECT OrderID, ProductID, ProductName, ExtendedPrice FROM `Order Details "
                    "Extended` WHERE OrderID IN (10248, 10250) ORDER BY OrderID, ProductID"),
              (Rows{{"10248", "11", "Queso Cabrales", "168.0000"},
                    {"10248", "42", "Singaporean Hokkien Fried Mee", "98.0000"},
                    {"10248", "72", "Mozzarella di Giovanni", "174.0000"},
                    {"10250", "41", "Jack's New England Clam Chowder", "77.0000"},
                    {"10250", "51", "Manjimup Dried Apples", "1261.4000"},
                    {"10250", "65", "Louisiana Fiery Hot Pepper Sauce", "214.2000"}}));
    // A grouped total over another query (Product Sales for 1995), which is created first.
    EXPECT_EQ(query(c, "SELECT * FROM `Category Sales for 1995` ORDER BY CategoryName"),
              (Rows{{"Beverages", "104737.6800"},
                    {"Condiments", "50952.6000"},
                    {"Confections", "78128.7300"},
                    {"Dairy Products", "117797.1700"},
                    {"Grains/Cereals", "52902.3700"},
                    {"Meat/Poultry", "80160.1500"},
                    {"Produce", "47491.5600"},
                    {"Seafood", "62435.0100"}}));
    // & with Null taken as empty; two CompanyName columns told apart by their tables.
    EXPECT_EQ(query(c,
                    "SELECT Salesperson, `Customers.CompanyName`, `Shippers.CompanyName` FROM "
                    "Invoices WHERE OrderID = 10330 LIMIT 1"),
              (Rows{{"Janet Leverling", "LILA-Supermercado", "Speedy Express"}}));
    // A union: 91 customers and 29 suppliers, no two rows alike.
    EXPECT_EQ(query(c,
                    "SELECT COUNT(*), SUM(Relationship = 'Suppliers') FROM `Customers and "
                    "Suppliers by City`"),
              (Rows{{"120", "29"}}));

    // Left behind, each named once with why: parameters, a form reference, a crosstab, and
    // DISTINCTROW over only some of the joined tables.
    ASSERT_EQ(e.notices.size(), 1u);
    for (const char* name : {"Employee Sales by Country: parameters",
                             "Invoices Filter: the "
                             "reference [Forms]![Orders]![OrderID]",
                             "Quarterly Orders: DISTINCTROW",
                             "Quarterly Orders by Product: a "
                             "crosstab query",
                             "Sales by Year: parameters"}) {
        EXPECT_NE(e.notices[0].find(name), std::string::npos) << e.notices[0];
    }
    EXPECT_EQ(e.notices[0].rfind("Saved queries left out of the views: ", 0), 0u);
}

TEST(Views, ViewsComeLastInTheScriptAndNoViewsWritesNone) {
    VELUNDER_REQUIRE_TEST_SERVER(server);
    VELUNDER_REQUIRE_CORPUS(corpus);
    Export with = exportNwind(server, "vt_views_script", true, true);
    size_t lastTable = with.script.rfind("CREATE TABLE");
    size_t firstView = with.script.find("CREATE VIEW");
    ASSERT_NE(firstView, std::string::npos);
    EXPECT_LT(lastTable, firstView);
    // A view comes after the views it reads.
    EXPECT_LT(with.script.find("CREATE VIEW `Product Sales for 1995`"),
              with.script.find("CREATE VIEW `Category Sales for 1995`"));
    EXPECT_LT(with.script.find("CREATE VIEW `Order Details Extended`"),
              with.script.find("CREATE VIEW `Sales by Category`"));
    EXPECT_NE(with.script.find("-- Not created as a view: Quarterly Orders by Product: a crosstab "
                               "query (TRANSFORM ... PIVOT)\r\n"),
              std::string::npos);

    Export without = exportNwind(server, "vt_views_script", false, true);
    EXPECT_EQ(without.script.find("VIEW"), std::string::npos);
    ASSERT_EQ(without.notices.size(), 1u);
    EXPECT_EQ(without.notices[0].rfind("Saved queries were not exported: Alphabetical List of "
                                       "Products; Catalog;",
                                       0),
              0u);
}

}  // namespace
}  // namespace velunder
