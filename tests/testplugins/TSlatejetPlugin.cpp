// "FastPrint": a plug-in whose behaviour the request chooses, so tests can make it answer any
// text, fail, hold the GUI thread in a nested event loop, or tell who it is.
#include "framework/TDllPluginCall.h"
#include "framework/TPluginManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

int libraryLoads = 0;
int running = 0;
const bool counted = (++libraryLoads, true);

class TSlatejetPlugin : public TPlugin
{
public:
    explicit TSlatejetPlugin(QObject* owner) : TPlugin(owner), m_owner(owner) {}

    QString Execute(const QString& params) override
    {
        const auto request =
            nlohmann::ordered_json::parse(params.toStdString(), nullptr, false, true);
        nlohmann::ordered_json answer;
        if (request.is_object() && request.contains("answer"))
            return QString::fromStdString(request["answer"].get<std::string>());
        if (request.is_object() && request.contains("raise"))
            throw std::runtime_error(request["raise"].get<std::string>());
        if (request.is_object() && request.contains("identity")) {
            answer["object"] = QString::number(reinterpret_cast<quintptr>(this)).toStdString();
            answer["loads"] = libraryLoads;
            answer["library"] =
                QString::number(reinterpret_cast<quintptr>(&libraryLoads)).toStdString();
            answer["owner"] = m_owner ? m_owner->metaObject()->className() : "";
            answer["commonVar"] = TPluginManager::CommonVar() != nullptr;
            return QString::fromStdString(answer.dump());
        }
        ++running;
        const bool overlap = running > 1;
        if (request.is_object() && request.contains("waitFor")) {
            // Holds the GUI thread, handling events, until the test lets it go.
            const QString path = QString::fromStdString(request["waitFor"].get<std::string>());
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, path] {
                if (QFile::exists(path))
                    loop.quit();
            });
            poll.start(10);
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (request.is_object() && request.contains("wait")) {
            // Like a modal window: the GUI thread keeps handling events meanwhile.
            QEventLoop loop;
            QTimer::singleShot(request["wait"].get<int>(), &loop, &QEventLoop::quit);
            loop.exec();
        }
        const bool overlapAfter = running > 1;
        --running;
        answer["echo"] = params.toStdString();
        answer["overlap"] = overlap || overlapAfter;
        answer["guiThread"] = QThread::currentThread() == QCoreApplication::instance()->thread();
        return QString::fromStdString(answer.dump());
    }

private:
    QObject* m_owner = nullptr;
};

} // namespace

FERROVANE_REGISTER_PLUGIN("FastPrint", TSlatejetPlugin)
FERROVANE_PLUGIN_EXPORT()
