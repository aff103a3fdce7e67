// The captions of the window and its dialogs as the window system shows them, read back from an
// X server. The other window tests run on the offscreen platform, which never shows what Qt adds
// to a caption on a real display; this one starts its own virtual X server (Xvfb) and runs on it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DatabasePassword.h"
#include "app/Application.h"
#include "app/DialogMessageSink.h"
#include "app/FormMain.h"
#include "app/LogForm.h"
#include "app/QtUserDialogs.h"
#include "jet/write/DatabaseWriter.h"
#include "module/DataAccMySql.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace velunder::test {
namespace {

// An Xvfb server on a display number it picks itself, stopped again at the end.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 3);  // -displayfd writes the display number here
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char c = 0;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
            number_ += c;
        }
        ::close(fds[0]);
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    std::string name() const { return number_.empty() ? std::string() : ":" + number_; }

  private:
    pid_t pid_ = -1;
    std::string number_;
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// The caption the window manager is given for a top-level widget.
QString Caption(QWidget* widget) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        ADD_FAILURE() << "not running on X11";
        return {};
    }
    xcb_connection_t* c = x11->connection();
    const auto window = static_cast<xcb_window_t>(widget->winId());
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, window, Atom(c, "_NET_WM_NAME"),
                                                Atom(c, "UTF8_STRING"), 0, 1024),
                               nullptr),
        &std::free);
    if (!reply) {
        return {};
    }
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// Answers the modal dialogs as they open, one handler each, in order, recording their captions.
class DialogAnswers {
  public:
    DialogAnswers() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::deque<std::function<void(QWidget*)>> handlers;
    std::vector<QString> captions;

  private:
    void poll() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible() || dialog == answered_ || handlers.empty()) {
            return;
        }
        answered_ = dialog;
        captions.push_back(Caption(dialog));
        auto handler = std::move(handlers.front());
        handlers.pop_front();
        handler(dialog);
    }

    QTimer timer_;
    QPointer<QWidget> answered_;
};

TEST(WindowCaptions, TheWindowAndEachDialogShowTheirOwnCaption) {
    app::QtUserDialogs dialogs;
    app::TFmMain form(dialogs);
    app::DialogMessageSink sink(dialogs, &form);
    std::unique_ptr<TDataModAcMySql> module = CreateDataModAcMySql(sink);
    app::TLogFm logFm(&form);
    form.Attach(*module, logFm);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(Caption(&form), "Velunder");

    logFm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&logFm));
    EXPECT_EQ(Caption(&logFm), "SQL");
    logFm.hide();

    // "Copy structures" on a protected file: the name of the new database, then the password
    // in a masked box, which is cancelled.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("locked.mdb").toStdString();
    jet::DatabaseWriter(file, jet::JetVersion::Jet4).close();
    setJet4DatabasePassword(file, "secret");
    form.findChild<QLineEdit*>("Edit2")->setText(QString::fromStdString(file));

    DialogAnswers answers;
    QLineEdit::EchoMode passwordEcho = QLineEdit::Normal;
    answers.handlers.emplace_back([](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        input->setTextValue("newdb");
        input->accept();
    });
    answers.handlers.emplace_back([&](QWidget* w) {
        if (auto* edit = w->findChild<QLineEdit*>()) {
            passwordEcho = edit->echoMode();
        }
        qobject_cast<QDialog*>(w)->reject();
    });
    form.findChild<QAction*>("A_CopyStructures2Sql")->trigger();
    EXPECT_EQ(answers.captions, (std::vector<QString>{"new database name", "Database password"}));
    EXPECT_EQ(passwordEcho, QLineEdit::Password);

    // Message boxes carry the application's title.
    answers.handlers.emplace_back([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    dialogs.warning(&form, QStringLiteral("a warning"));
    EXPECT_EQ(answers.captions.back(), "Velunder");

    // The box of the tables an existing file has already carries its own.
    answers.handlers.emplace_back([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    dialogs.askExistingTables(&form, QStringLiteral("app.mdb"), {QStringLiteral("Items")});
    EXPECT_EQ(answers.captions.back(), "Tables the file has");
    EXPECT_TRUE(answers.handlers.empty());
}

}  // namespace
}  // namespace velunder::test

int main(int argc, char** argv) {
    velunder::test::VirtualDisplay display;
    if (display.name().empty()) {
        std::fprintf(stderr, "Could not start Xvfb, which this test needs (package xvfb).\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display.name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication application(argc, argv);
        velunder::app::InitApplication(application);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
