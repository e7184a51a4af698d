#include "tools/demoserver/DemoOptions.h"
#include "tools/demoserver/DemoServer.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

// Serves until SIGINT or SIGTERM, which a waiting thread turns into a clean stop.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    DemoOptions options;
    QString help;
    QString error;
    const QString defaultLabels =
        QCoreApplication::applicationDirPath() + QStringLiteral("/labels");
    if (!DemoOptions::parse(QCoreApplication::arguments(), defaultLabels,
                            qEnvironmentVariable("DEMOSERVER_TOKEN"), &options, &help, &error)) {
        std::fprintf(stderr, "demoserver: %s\nTry 'demoserver --help'.\n", qPrintable(error));
        return 2;
    }
    if (!help.isEmpty()) {
        std::fputs(qPrintable(help), stdout);
        return 0;
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DemoServer server(options);
    if (!server.bind(&error)) {
        std::fprintf(stderr, "demoserver: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("demoserver: listening on http://127.0.0.1:%d\n", server.port());
    std::fflush(stdout);

    std::thread waiter([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.run();
    // run() also ends on its own when the socket fails; wake the waiter then.
    kill(getpid(), SIGTERM);
    waiter.join();
    return 0;
}
