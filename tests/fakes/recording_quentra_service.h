/*
 * Declares a QuentraService fake that appends every logEvent call to calls_, in call order. Tests
 * read it back through calls().
 */
#pragma once

#include <optional>
#include <vector>

#include "services/quentra_service.h"

namespace ferrolin {

// A QuentraService that keeps every event instead of sending it, for tests.
class RecordingQuentraService : public QuentraService {
public:
    // One logEvent call. The defaulted == compares all four fields, so a test can match a whole
    // expected call.
    struct Call {
        QuentraEvent event;
        std::optional<StorePlatform> storePlatform;
        std::optional<EntityType> entityType;
        std::optional<int> affectedTerritoryCount;
        bool operator==(const Call&) const = default;
    };

    [[nodiscard]] QCoro::Task<> logEvent(QuentraEvent event, std::optional<StorePlatform> storePlatform,
                                         std::optional<EntityType> entityType,
                                         std::optional<int> affectedTerritoryCount) override;

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

}  // namespace ferrolin
