#pragma once

#include <QSqlDatabase>
#include <QString>

// Running one suite against both kinds of store. CTest registers a suite a second time as
// `<name>_pg` (add_pg_variant in tests/CMakeLists.txt), with PHOTOSERIES_TEST_PG_URLFILE naming
// the file in which tests/support/pg-server.sh wrote the URL of the test server's `postgres`
// database, and PGPASSWORD set. Each test that needs a store then asks for a PgDatabase of its
// own, so tests neither see each other's rows nor depend on their order.
namespace testing {

// True when this run is the PostgreSQL variant of its suite.
bool testingOnPostgres();

// The URL of the test server's `postgres` database (postgresql://photoseries@127.0.0.1:PORT/postgres),
// read from the file PHOTOSERIES_TEST_PG_URLFILE names; empty, with the reason in *error, when
// that file cannot be read.
QString pgServerUrl(QString *error = nullptr);

// Opens a QPSQL connection under connectionName to the database a URL of the form
// postgresql://user[:password]@host[:port]/dbname names. The password, when the URL has none,
// comes from libpq's environment (PGPASSWORD, ~/.pgpass). The connection is returned open, or
// closed with the reason in lastError(). The caller removes it (QSqlDatabase::removeDatabase).
QSqlDatabase openPgUrl(const QString &url, const QString &connectionName);

// A fresh, empty database on the test server for one test, dropped when this object goes
// (together with any connection still open to it). Check isValid() before use:
//   testing::PgDatabase db;
//   QVERIFY2(db.isValid(), qPrintable(db.error()));
class PgDatabase
{
public:
    PgDatabase();
    ~PgDatabase();
    PgDatabase(const PgDatabase &) = delete;
    PgDatabase &operator=(const PgDatabase &) = delete;

    bool isValid() const { return !m_name.isEmpty(); }
    QString error() const { return m_error; }
    // t_<pid>_<counter>
    QString name() const { return m_name; }
    // postgresql://photoseries@127.0.0.1:PORT/t_<pid>_<counter>
    QString url() const { return m_url; }

private:
    QString m_name;
    QString m_url;
    QString m_adminUrl;
    QString m_error;
};

} // namespace testing
