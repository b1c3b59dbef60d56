#!/usr/bin/env bash
# scripts/check-layers passes a tree whose includes run downwards and fails each wrong-way include:
# upwards between layers, sideways between screens, from the shared widgets or the scope into a
# screen, and a project header in <...>; and it fails a capturing lambda coroutine that is stored or
# outlives its statement, in the sources and in the tests alike.
set -euo pipefail
check="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

tree() { # tree NAME FILE INCLUDE...: a scratch tree with FILE including each INCLUDE, which exists
  local dir="$scratch/$1" file="$2"
  shift 2
  mkdir -p "$dir/$(dirname "$file")"
  : >"$dir/$file"
  for include in "$@"; do
    case "$include" in
      \<*) echo "#include $include" >>"$dir/$file" ;;
      *)
        echo "#include \"$include\"" >>"$dir/$file"
        local target="$dir/src/$include"
        case "$include" in runner/*) target="$dir/$include" ;; esac
        mkdir -p "$(dirname "$target")"
        : >"$target"
        ;;
    esac
  done
  echo "$dir"
}

screens() { # screens DIR NAME...: DIR, given a src/ui folder for each screen NAME
  local dir="$1"
  shift
  for name in "$@"; do mkdir -p "$dir/src/ui/$name"; done
  echo "$dir"
}

cases=0
failures=0
expect() { # expect pass|fail DIR
  cases=$((cases + 1))
  if "$check" "$2" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "expected $1 for $(find "$2" -type f -printf '%P ') but got $got"
    failures=$((failures + 1))
  fi
}

expect pass "$(tree downwards src/ui/page.cpp ui/widgets/a.h state/b.h logic/c.h foundation/d.h)"
expect pass "$(tree runner runner/main.cpp app/root_view.h services/e.h)"
expect fail "$(tree core_to_services src/foundation/a.h services/http/http_client.h)"
expect fail "$(tree logic_to_state src/logic/a.cpp state/app_scope.h)"
expect fail "$(tree services_to_quentra src/services/a.cpp quentra_client/quentra.h)"
expect fail "$(tree state_to_ui src/state/a.cpp ui/design_system/app_page.h)"
expect fail "$(tree ui_to_app src/ui/a.cpp app/routes.h)"
expect fail "$(tree app_to_runner src/app/a.cpp runner/main_window.h)"
expect fail "$(tree kit_to_widgets src/ui/design_system/a.cpp ui/widgets/kit_gallery.h)"

# A screen reaches its own folders in every layer and the shared ones; the audit builder of
# logic/change_history is shared by the screens that write prices.
expect pass "$(screens "$(tree own_screen src/ui/pricing_editor/a.cpp ui/pricing_editor/b.h state/pricing_editor/c.h \
  logic/pricing_editor/d.h ui/widgets/e.h state/f.h logic/pricing_strategies/g.h \
  logic/change_history/store_write_audit.h)" change_history)"
expect fail "$(screens "$(tree ui_screen_to_ui_screen src/ui/dashboard/a.cpp ui/apps/app_tile.h)" dashboard)"
expect fail "$(screens "$(tree ui_screen_to_state_screen src/ui/price_preview/a.cpp state/pricing_editor/b.h)" \
  pricing_editor)"
expect fail "$(screens "$(tree logic_screen_to_logic_screen src/logic/pricing_editor/a.cpp logic/bulk_pricing/b.h)" \
  pricing_editor bulk_pricing)"
expect fail "$(screens "$(tree widgets_to_screen src/ui/widgets/a.cpp ui/pricing_editor/b.h)" pricing_editor)"
expect fail "$(screens "$(tree scope_to_screen src/state/scope/pricing_area.cpp state/price_preview/b.h)" price_preview)"
# The product price writer lives outside every screen folder: the scope builds it, never the
# editor's own steps.
expect pass "$(screens "$(tree scope_to_price_writer src/state/scope/pricing_area.cpp \
  state/product_prices/product_price_writer.h)" pricing_editor)"
expect fail "$(screens "$(tree scope_to_editor_writer src/state/scope/pricing_area.cpp \
  state/pricing_editor/editor_store_writer.h)" pricing_editor)"
expect fail "$(screens "$(tree other_area_to_store_writer src/state/scope/history_area.cpp \
  state/pricing_editor/editor_store_writer.h)" pricing_editor)"

expect pass "$(tree library_brackets src/ui/a.cpp '<QWidget>' '<nlohmann/json.hpp>' '<unicode/unistr.h>')"
expect fail "$(tree project_brackets src/ui/a.cpp '<state/app_scope.h>')"
expect fail "$(tree fake_brackets tests/ui/a_test.cpp '<fakes/fake_apple_client.h>')"

source_file() { # source_file NAME TEXT: a scratch tree whose src/state/a.cpp holds TEXT
  local dir="$scratch/$1"
  mkdir -p "$dir/src/state"
  printf '%s\n' "$2" >"$dir/src/state/a.cpp"
  echo "$dir"
}

# A capturing lambda coroutine is awaited whole in the statement that makes it, or not written.
expect pass "$(source_file awaited_whole 'QCoro::Task<> A::run() {
    co_await [&]() -> QCoro::Task<> { co_await step(); }();
    const int n = waitFor([this]() -> QCoro::Task<int> { co_return count_; }());
}')"
expect pass "$(source_file not_coroutines 'void A::wire() {
    auto noCapture = []() -> QCoro::Task<> { co_await step(); };
    auto plain = [this] { return step(); };
    spawn(this, [this] { return run(); }(), "run");
    auto outer = [this] { spawn([]() -> QCoro::Task<> { co_await tick(); }()); };
}')"
expect pass "$(source_file literals_and_comments 'void A::words() {
    // stored = [this]() -> QCoro::Task<> { co_await later(); };
    const char* text = "[&] { co_await x; }";
    const QChar brace = u'"'"'{'"'"';
    constexpr long rows = 19'"'"'000'"'"'000;
    auto raw = R"([this] { co_return; })";
}')"
expect fail "$(source_file stored_in_variable 'void A::f() {
    auto later = [this]() -> QCoro::Task<> { co_await step(); };
}')"
expect fail "$(source_file stored_in_member 'A::A() {
    validation_ = [this,
                   alive]() mutable -> QCoro::Task<std::string> {
        co_return name_;
    };
}')"
expect fail "$(source_file outlives_statement 'void A::f() {
    spawn(this, [id = id_]() -> QCoro::Task<> { co_await save(id); }(), "save");
}')"
expect fail "$(source_file kept_task 'void A::f() {
    tasks.push_back([&, i]() -> QCoro::Task<> { co_await step(i); }());
}')"

# Tests are held to the same rule: a fake's answer that a test replaces while it still runs.
test_file() { # test_file NAME TEXT: a scratch tree whose tests/state/a_test.cpp holds TEXT
  local dir="$scratch/$1"
  mkdir -p "$dir/tests/state"
  printf '%s\n' "$2" >"$dir/tests/state/a_test.cpp"
  echo "$dir"
}
expect pass "$(test_file test_answers_by_value 'TEST(A, B) {
    ui.onReview = [](Request request) -> QCoro::Task<bool> { co_return co_await request.check(); };
    ui.onReview = [&seen](Request request) { return answer(std::move(request), &seen); };
    EXPECT_TRUE(waitFor([&]() -> QCoro::Task<bool> { co_return co_await ui.review(); }()));
}')"
expect fail "$(test_file test_stored_answer 'TEST(A, B) {
    ui.onReview = [&seen](Request request) -> QCoro::Task<bool> { seen = true; co_return co_await request.check(); };
}')"

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
