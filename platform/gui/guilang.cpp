/*
 * Keeps at most one Qt translator installed by this code, dropping the previous one on each call
 * before the resource language decides whether a new one is loaded.
 */
#include "platform/gui/guilang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "platform/resload.h"

namespace {

QPointer<QTranslator> s_pQtTranslator; // owned by the application object

} // namespace

QTranslator* InstallResourceLanguage()
{
    QCoreApplication* pApp = QCoreApplication::instance();
    if (pApp == nullptr) return nullptr;
    if (s_pQtTranslator) {
        QCoreApplication::removeTranslator(s_pQtTranslator);
        // Deleting the translator also clears the QPointer, so the early returns below leave no
        // dangling pointer for the next call.
        delete s_pQtTranslator;
    }
    if (GetResourceLanguage() != ResLanguage::Japanese) return nullptr;
    auto* pTranslator = new QTranslator(pApp);
    if (!pTranslator->load(QStringLiteral("qtbase_ja"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete pTranslator;
        return nullptr;
    }
    QCoreApplication::installTranslator(pTranslator);
    s_pQtTranslator = pTranslator;
    return pTranslator;
}
