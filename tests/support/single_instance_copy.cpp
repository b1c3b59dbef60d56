// A copy of the program as far as the data folder's lock goes, for the single-instance tests that
// need copies in processes of their own: `single_instance_copy <data folder>` claims the folder as
// the program does at start and prints how its start ended, then the key of the message it would
// show, if any (for a start it cannot make, the reason its start-up failure page gives). A copy that starts here keeps the folder and prints "shown" for each later copy
// that asks it to come forward, until it is ended.
#include <QCoreApplication>
#include <QObject>
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/start_failure_page.h"
#include "runner/single_instance.h"
#include "utils/localization_keys.h"

namespace {

std::string_view startName(ferrolin::SingleInstance::Start start)
{
    switch (start) {
    case ferrolin::SingleInstance::Start::here:
        return "here";
    case ferrolin::SingleInstance::Start::handedOver:
        return "handedOver";
    case ferrolin::SingleInstance::Start::holderNotAnswering:
        return "holderNotAnswering";
    case ferrolin::SingleInstance::Start::lockUnavailable:
        break;
    }
    return "lockUnavailable";
}

void printLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: single_instance_copy <data folder>\n", stderr);
        return 2;
    }
    ferrolin::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    const ferrolin::SingleInstance::Start start = instance.claimOrHandOver();
    printLine(startName(start));
    if (const auto message = ferrolin::SingleInstance::startMessage(start)) {
        printLine(ferrolin::dottedKey(*message));
        return 0;
    }
    if (const std::exception_ptr failure = instance.startFailure(start)) {
        // The reason the start-up failure page gives.
        if (const auto reason = ferrolin::startFailureReason(failure)) {
            printLine(ferrolin::dottedKey(*reason));
        }
        return 1;
    }
    QObject::connect(&instance, &ferrolin::SingleInstance::showRequested, [] { printLine("shown"); });
    return QCoreApplication::exec();
}
