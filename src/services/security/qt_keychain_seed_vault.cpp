/*
 * Keeps the seed in the platform keychain through QtKeychain jobs. Each operation builds a read,
 * write or delete job for the vault's service and key, runs it until its finished() signal and
 * turns its error into KeychainError. A read that QtKeychain answers with EntryNotFound is checked
 * with the optional probe before it counts as no seed, so a seed in a locked collection is
 * reported rather than replaced. Jobs are held by a unique_ptr whose deleter calls deleteLater,
 * because the coroutine resumes inside the job's own signal.
 */
#include "services/security/qt_keychain_seed_vault.h"

#include <memory>

#include <qcoro/qcorosignal.h>

#include <qt6keychain/keychain.h>

#include "services/security/keychain_entry_probe.h"
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "services/security/secret_service_entry_probe.h"
#endif

namespace ferrolin {
namespace {

// Jobs are deleted on the event loop: the coroutine resumes inside their finished() signal.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename Job>
using JobPointer = std::unique_ptr<Job, LaterDeleter>;

template <typename Job>
JobPointer<Job> newJob(const std::string& service, const std::string& key)
{
    JobPointer<Job> job(new Job(QString::fromStdString(service)));
    // Auto-delete is off because the JobPointer owns the job. The insecure fallback is off so the
    // seed is never kept outside the keychain.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(key));
    return job;
}

QCoro::Task<> run(QKeychain::Job* job)
{
    // Listening starts before the job does, in case it finishes inside start().
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
}

// EntryNotFound is left to the caller: it is the only answer that is no failure.
void throwOnError(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return;
    // Only these two errors count as no keychain at all (`unavailable`); every other error becomes
    // `failed`.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        throw KeychainError(KeychainError::Kind::unavailable, QtKeychainSeedVault::keychainServiceName(),
                            job.errorString().toStdString());
    default:
        throw KeychainError(KeychainError::Kind::failed, QtKeychainSeedVault::keychainServiceName(),
                            job.errorString().toStdString());
    }
}

}  // namespace

QtKeychainSeedVault::QtKeychainSeedVault(std::string service, std::string key,
                                         std::shared_ptr<KeychainEntryProbe> probe)
    : service_(std::move(service))
    , key_(std::move(key))
    , probe_(std::move(probe))
{ }

std::shared_ptr<KeychainEntryProbe> QtKeychainSeedVault::platformProbe()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return std::make_shared<SecretServiceEntryProbe>();
#else
    return nullptr;
#endif
}

std::string QtKeychainSeedVault::keychainServiceName()
{
#if defined(Q_OS_MACOS)
    return "the macOS Keychain";
#elif defined(Q_OS_WIN)
    return "the Windows Credential Manager";
#else
    return "the Secret Service (org.freedesktop.secrets)";
#endif
}

QCoro::Task<std::optional<std::string>> QtKeychainSeedVault::readSeed()
{
    // Copied before the first wait: nothing below needs the vault once the read started.
    const std::shared_ptr<KeychainEntryProbe> probe = probe_;
    std::string service = service_;
    std::string key = key_;
    const auto job = newJob<QKeychain::ReadPasswordJob>(service, key);
    co_await run(job.get());
    throwOnError(*job);
    // Only NoError and EntryNotFound get this far, because every other error threw above.
    if (job->error() != QKeychain::EntryNotFound) {
        co_return job->textData().toStdString();
    }
    // Without a probe (macOS, Windows), EntryNotFound is taken as no seed. With one,
    // confirmEntryAbsent throws unless no collection, locked ones included, may hold the entry.
    if (probe) {
        co_await confirmEntryAbsent(*probe, std::move(service), std::move(key), keychainServiceName());
    }
    co_return std::nullopt;
}

QCoro::Task<> QtKeychainSeedVault::writeSeed(std::string seed)
{
    const auto job = newJob<QKeychain::WritePasswordJob>(service_, key_);
    job->setTextData(QString::fromStdString(seed));
    co_await run(job.get());
    throwOnError(*job);
}

QCoro::Task<> QtKeychainSeedVault::removeSeed()
{
    const auto job = newJob<QKeychain::DeletePasswordJob>(service_, key_);
    co_await run(job.get());
    throwOnError(*job);
}

}  // namespace ferrolin
