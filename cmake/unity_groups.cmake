# Written by scripts/unity-groups: the unity batches of each target. Run it again after
# adding sources; a source not listed here compiles on its own.
ferrolin_unity_group(ferrolin_core 0
  src/data/local_assets/asset_formats.cpp
  src/data/local_assets/local_asset_repository.cpp
  src/data/local_db/database_schema.cpp
  src/data/local_db/database_unavailable_error.cpp
  src/data/local_db/local_database_automation.cpp
  src/data/local_db/local_database_competitors.cpp
  src/data/local_db/local_database_drafts.cpp
  src/data/local_db/local_database_strategies.cpp
)
ferrolin_unity_group(ferrolin_core 1
  src/data/local_db/local_database.cpp
  src/data/local_db/read_issue_list.cpp
  src/data/local_db/sql_values.cpp
  src/data/local_db/storage_key.cpp
  src/data/local_db/stored_risk_policy.cpp
  src/foundation/aes_gcm.cpp
  src/foundation/asset_bundle.cpp
  src/foundation/base64.cpp
)
ferrolin_unity_group(ferrolin_core 2
  src/foundation/bidi_text.cpp
  src/foundation/canonical_json.cpp
  src/foundation/crypto.cpp
  src/foundation/date_time.cpp
  src/foundation/errors.cpp
  src/foundation/json.cpp
  src/foundation/log.cpp
  src/foundation/text.cpp
)
ferrolin_unity_group(ferrolin_core 3
  src/foundation/csv.cpp
  src/foundation/locale_format.cpp
  src/foundation/number_text.cpp
  src/foundation/text_form.cpp
  src/logic/app_catalog.cpp
  src/logic/apple_price_point_ids.cpp
  src/logic/apps/app_detail_rules.cpp
  src/logic/audit_log_export_service.cpp
)
ferrolin_unity_group(ferrolin_core 4
  src/foundation/message_format.cpp
  src/logic/apple_entity_reference.cpp
  src/logic/automation_rule_evaluator.cpp
  src/logic/automation_time_service.cpp
  src/logic/base_price_followers.cpp
  src/logic/bulk_pricing/bulk_google_revert.cpp
  src/logic/bulk_pricing/bulk_pricing_layout.cpp
  src/logic/change_history/audit_lookup.cpp
)
ferrolin_unity_group(ferrolin_core 5
  src/logic/apps/app_list_rules.cpp
  src/logic/bulk_pricing/bulk_preview_rules.cpp
  src/logic/bulk_pricing/bulk_pricing_rows.cpp
  src/logic/change_history/audit_entry_view_model.cpp
  src/logic/change_history/audit_rollback_selection.cpp
  src/logic/change_history/change_history_filters.cpp
  src/logic/change_history/google_rollback_rows.cpp
  src/logic/change_history/write_settlement.cpp
)
ferrolin_unity_group(ferrolin_core 6
  src/logic/bulk_pricing_template_service.cpp
  src/logic/change_history/store_write_audit.cpp
  src/logic/changed_price_rows.cpp
  src/logic/code_texts.cpp
  src/logic/competitor/competitor_screen_rules.cpp
  src/logic/competitor_watch_rules.cpp
  src/logic/connected_stores.cpp
  src/logic/connections/connection_rules.cpp
)
ferrolin_unity_group(ferrolin_core 7
  src/logic/change_history/write_outcome.cpp
  src/logic/ladders.cpp
  src/logic/message_translator.cpp
  src/logic/onboarding/onboarding_timelines.cpp
  src/logic/price_candidate.cpp
  src/logic/pricing_edit_history.cpp
  src/logic/pricing_editor/intro_offer_dates.cpp
  src/logic/pricing_explanation_builder.cpp
)
ferrolin_unity_group(ferrolin_core 8
  src/logic/connection_bulk_import_service.cpp
  src/logic/connections/default_account_label.cpp
  src/logic/dashboard/dashboard_rules.cpp
  src/logic/dashboard_action_service.cpp
  src/logic/flag_emoji.cpp
  src/logic/google_package_names.cpp
  src/logic/google_play_app_name.cpp
  src/logic/google_play_pricing.cpp
)
ferrolin_unity_group(ferrolin_core 9
  src/logic/help/help_text_grammar.cpp
  src/logic/ladder_set.cpp
  src/logic/localized_text.cpp
  src/logic/number_entry.cpp
  src/logic/onboarding/onboarding_connection_step.cpp
  src/logic/ppp_computer.cpp
  src/logic/price_point_ladder_export.cpp
  src/logic/price_points/price_point_texts.cpp
)
ferrolin_unity_group(ferrolin_core 10
  src/logic/operations/operation_card_plan.cpp
  src/logic/price_preview/price_preview.cpp
  src/logic/price_update_rows.cpp
  src/logic/pricing_editor/editor_restore_plan.cpp
  src/logic/pricing_editor/editor_review_set.cpp
  src/logic/pricing_editor/editor_rules_model.cpp
  src/logic/pricing_editor/editor_snapshot.cpp
  src/logic/pricing_editor/editor_write_display.cpp
)
ferrolin_unity_group(ferrolin_core 11
  src/logic/pricing_change_set_builder.cpp
  src/logic/pricing_editor/editor_store_write_rules.cpp
  src/logic/pricing_editor/price_history_model.cpp
  src/logic/pricing_editor/pricing_editor_formatters.cpp
  src/logic/pricing_editor/pricing_editor_rules.cpp
  src/logic/pricing_strategies/pricing_strategy_options.cpp
  src/logic/pricing_strategies/store_product_words.cpp
  src/logic/pricing_strategies/strategy_coverage_text.cpp
)
ferrolin_unity_group(ferrolin_core 12
  src/logic/pricing_editor/google_price_cell.cpp
  src/logic/pricing_editor/pricing_review_model.cpp
  src/logic/product_write_operation.cpp
  src/logic/sorted_ladder.cpp
  src/logic/store_price_range.cpp
  src/logic/strategy_coverage.cpp
  src/logic/strategy_template_service.cpp
  src/logic/subscription_plan_availability_snapshot.cpp
)
ferrolin_unity_group(ferrolin_core 13
  src/logic/pricing_editor/intro_offer_rules.cpp
  src/logic/pricing_risk_service.cpp
  src/logic/pricing_strategies/strategy_picker_choices.cpp
  src/logic/search_no_match.cpp
  src/logic/settings/settings_rules.cpp
  src/logic/strategies/strategy_editor_rules.cpp
  src/logic/strategies/strategy_list_rules.cpp
  src/logic/strategy_selection_key.cpp
)
ferrolin_unity_group(ferrolin_core 14
  src/logic/pricing_editor/standard_territory_rows.cpp
  src/logic/settings/language_options.cpp
  src/logic/subscription_plan_type.cpp
  src/logic/support/contact_page.cpp
  src/logic/support/legal_document.cpp
  src/logic/territory_names.cpp
  src/logic/territory_price_ladder.cpp
  src/logic/us_pacific_calendar.cpp
)
ferrolin_unity_group(ferrolin_core 15
  src/logic/static_price_point_table.cpp
  src/models/app_catalog_entry.cpp
  src/models/app_connection.cpp
  src/models/app_metadata.cpp
  src/models/app_preferences.cpp
  src/models/apple_introductory_offer.cpp
  src/models/audit_log_change.cpp
  src/models/audit_log_entry.cpp
)
ferrolin_unity_group(ferrolin_core 16
  src/models/automation_rule.cpp
  src/models/automation_rule_validator.cpp
  src/models/automation_run.cpp
  src/models/bulk_pricing_preview.cpp
  src/models/bulk_pricing_template.cpp
  src/models/competitor_price_result.cpp
  src/models/competitor_snapshot.cpp
  src/models/competitor_snapshot_change.cpp
)
ferrolin_unity_group(ferrolin_core 17
  src/models/competitor_watch_item.cpp
  src/models/connection_sync_status.cpp
  src/models/custom_strategy.cpp
  src/models/dashboard_action_item.cpp
  src/models/dashboard_snapshot.cpp
  src/models/dashboard_source_data.cpp
  src/models/failure_cause.cpp
  src/models/iso_mappings.cpp
)
ferrolin_unity_group(ferrolin_core 18
  src/models/normalized_codes.cpp
  src/models/pending_change_set.cpp
  src/models/price_point_id.cpp
  src/models/pricing_change_row.cpp
  src/models/pricing_change_set.cpp
  src/models/pricing_change_set_fingerprint.cpp
  src/models/pricing_draft.cpp
  src/models/pricing_edit_snapshot.cpp
)
ferrolin_unity_group(ferrolin_core 19
  src/models/pricing_entity_key.cpp
  src/models/pricing_explanation.cpp
  src/models/pricing_models.cpp
  src/models/pricing_risk_issue.cpp
  src/models/pricing_risk_policy.cpp
  src/models/retry_policy.cpp
  src/models/store_price_update_result.cpp
  src/models/stored_user_text.cpp
)
ferrolin_unity_group(ferrolin_core 20
  src/models/territory_write_outcome.cpp
  src/models/text_limits.cpp
  src/models/upcoming_change_summary.cpp
  src/models/write_line_outcome.cpp
)
ferrolin_unity_group(ferrolin_services 0
  src/quentra_client/quentra.cpp
  src/quentra_client/quentra_models.cpp
  src/quentra_client/quentra_network_client.cpp
  src/quentra_client/quentra_usage_service.cpp
  src/services/app_data_folder.cpp
  src/services/app_launch_logger.cpp
  src/services/app_lifecycle.cpp
  src/services/app_update_snapshot.cpp
)
ferrolin_unity_group(ferrolin_services 1
  src/services/app_update_service.cpp
  src/services/apple/app_store_connect_client.cpp
  src/services/apple/apple_api_exception.cpp
  src/services/apple/apple_catalogue_sync.cpp
  src/services/apple/apple_competitor_store_adapter.cpp
  src/services/apple/apple_competitor_store_adapter_parsing.cpp
  src/services/apple/apple_failure_cause.cpp
  src/services/apple/apple_iap_price_schedules.cpp
)
ferrolin_unity_group(ferrolin_services 2
  src/services/apple/apple_collection_pager.cpp
  src/services/apple/apple_in_app_purchase_price_writer.cpp
  src/services/apple/apple_ladder_exporter.cpp
  src/services/apple/apple_ladder_files.cpp
  src/services/apple/apple_price_update_exception.cpp
  src/services/apple/apple_price_updater.cpp
  src/services/apple/apple_subscription_price_points.cpp
  src/services/apple/apple_territory_ladders.cpp
)
ferrolin_unity_group(ferrolin_services 3
  src/services/apple/apple_current_prices.cpp
  src/services/apple/apple_subscription_price_writer_read_back.cpp
  src/services/apple/competitor_fetch_result.cpp
  src/services/apple/competitor_lookup_input.cpp
  src/services/apple/competitor_price_exception.cpp
  src/services/apple/competitor_progress_status.cpp
  src/services/apple/json_api_members.cpp
  src/services/apple/upcoming_changes_repository.cpp
)
ferrolin_unity_group(ferrolin_services 4
  src/services/apple/apple_introductory_offers.cpp
  src/services/apple/apple_token_source.cpp
  src/services/automation_app_open_scheduler.cpp
  src/services/chat_bot_error_logger.cpp
  src/services/global_error_handler.cpp
  src/services/google/google_api_exception.cpp
  src/services/google/google_price_rules.cpp
  src/services/google/google_service_account.cpp
)
ferrolin_unity_group(ferrolin_services 5
  src/services/apple/apple_ladder_command.cpp
  src/services/apple/competitor_price_service.cpp
  src/services/google/google_store_page.cpp
  src/services/google/google_token_cache.cpp
  src/services/http/http_client.cpp
  src/services/http/http_error.cpp
  src/services/http/qt_http_client.cpp
  src/services/http/url_path.cpp
)
ferrolin_unity_group(ferrolin_services 6
  src/services/apple/apple_plan_availability.cpp
  src/services/google/google_play_products.cpp
  src/services/platform/app_review_requester.cpp
  src/services/platform/url_opener.cpp
  src/services/pricing/ppp_compute_service.cpp
  src/services/pricing_draft_autosave_controller.cpp
  src/services/progress_state.cpp
  src/services/security/compact_jws.cpp
)
ferrolin_unity_group(ferrolin_services 7
  src/services/apple/apple_price_resource_deleter.cpp
  src/services/preferences_service.cpp
  src/services/pricing/exchange_rate_repository.cpp
  src/services/progress_service.cpp
  src/services/remote_config_service.cpp
  src/services/security/es256_key.cpp
  src/services/security/keychain_entry_probe.cpp
  src/services/security/openssl_key.cpp
)
ferrolin_unity_group(ferrolin_services 8
  src/services/apple/apple_resource_resolver.cpp
  src/services/security/encrypted_secure_token_store.cpp
  src/services/security/rs256_key.cpp
  src/services/security/secure_record.cpp
  src/services/security/secure_token_store.cpp
  src/services/sending_end.cpp
  src/services/service_hosts.cpp
  src/services/software_updater.cpp
)
ferrolin_unity_group(ferrolin_services 9
  src/services/apple/apple_scheduled_price_changes.cpp
  src/services/security/qt_keychain_seed_vault.cpp
  src/services/security/secret_service_entry_probe.cpp
  src/services/support/chat_bot_report_text.cpp
  src/services/support/dot_env.cpp
  src/services/support/error_hooks.cpp
  src/services/support/in_memory_key_value_store.cpp
  src/services/support/incomplete_read_error.cpp
)
ferrolin_unity_group(ferrolin_services 10
  src/services/apple/apple_static_price_points.cpp
  src/services/store_price_update_result_adapters.cpp
  src/services/support/key_value_store.cpp
  src/services/support/qt_log_sink.cpp
  src/services/support/qt_resource_asset_bundle.cpp
  src/services/support/qt_time_zone_database.cpp
  src/services/support/report_platform.cpp
  src/services/support/safe_error_service.cpp
)
ferrolin_unity_group(ferrolin_services 11
  src/services/apple/apple_subscription_price_items.cpp
  src/services/support/secret_redactor.cpp
  src/services/support/settings_key_value_store.cpp
  src/services/support/shared_preferences_secure_store_backend.cpp
  src/services/support/sleeper.cpp
  src/services/support/task_helpers.cpp
  src/services/support/turn_queue.cpp
  src/services/support/user_id.cpp
)
ferrolin_unity_group(ferrolin_services 12
  src/services/apple/apple_subscription_price_writer.cpp
  src/services/support_contact.cpp
)
ferrolin_unity_group(ferrolin_services 13
  src/services/apple/apple_subscription_prices.cpp
)
ferrolin_unity_group(ferrolin_services 14
  src/services/apple/apple_transport.cpp
)
ferrolin_unity_group(ferrolin_services 15
  src/services/bulk_pricing/bulk_pricing_update_service.cpp
)
ferrolin_unity_group(ferrolin_services 16
  src/services/google/google_authorized_client.cpp
)
ferrolin_unity_group(ferrolin_services 17
  src/services/google/google_play_catalogue.cpp
)
ferrolin_unity_group(ferrolin_services 18
  src/services/google/google_play_client.cpp
)
ferrolin_unity_group(ferrolin_services 19
  src/services/google/google_play_price_writing.cpp
)
ferrolin_unity_group(ferrolin_state 0
  src/state/app_metadata_notifier.cpp
  src/state/app_preferences_controller.cpp
  src/state/app_scope.cpp
  src/state/apps/app_detail_controller.cpp
  src/state/apps/app_list_controller.cpp
  src/state/audit_log_controller.cpp
  src/state/automation_state.cpp
  src/state/bulk_pricing/bulk_pricing_screen_controller.cpp
)
ferrolin_unity_group(ferrolin_state 1
  src/state/bulk_pricing/bulk_pricing_screen_controller_apply.cpp
  src/state/bulk_pricing/bulk_pricing_screen_controller_preview.cpp
  src/state/bulk_pricing/bulk_pricing_screen_controller_templates.cpp
  src/state/bulk_pricing/bulk_run_progress.cpp
  src/state/change_history/audit_log_screen_controller.cpp
  src/state/competitor/competitor_watch_detail_controller.cpp
  src/state/competitor_price_fetch_controller.cpp
  src/state/competitor_snapshot_providers.cpp
)
ferrolin_unity_group(ferrolin_state 2
  src/state/competitor/competitor_analysis_controller.cpp
  src/state/competitor_watch_controller.cpp
  src/state/connections/apple_connection_form_controller.cpp
  src/state/connections/google_connection_form_controller.cpp
  src/state/connections/legacy_key_mirror.cpp
  src/state/connections_controller.cpp
  src/state/custom_strategies_controller.cpp
  src/state/dashboard/dashboard_screen_controller.cpp
)
ferrolin_unity_group(ferrolin_state 3
  src/state/connections/connection_form_controller.cpp
  src/state/dashboard_state.cpp
  src/state/help/help_screen_model.cpp
  src/state/home_navigation.cpp
  src/state/observable.cpp
  src/state/onboarding/onboarding_controller.cpp
  src/state/price_points/price_point_ladders_controller.cpp
  src/state/price_preview/price_preview_controller.cpp
)
ferrolin_unity_group(ferrolin_state 4
  src/state/package_list_model.cpp
  src/state/pricing_edit_history_controller.cpp
  src/state/pricing_editor/google_suggestion_resolver.cpp
  src/state/pricing_editor/intro_offer_model.cpp
  src/state/pricing_editor/pricing_editor_controller_drafts.cpp
  src/state/pricing_editor/review_sheet_controller.cpp
  src/state/pricing_options_notifier.cpp
  src/state/product_prices/product_price_writer.cpp
)
ferrolin_unity_group(ferrolin_state 5
  src/state/price_preview_provider.cpp
  src/state/pricing_editor/audit_entry_details_model.cpp
  src/state/pricing_editor/pricing_editor_controller_writes.cpp
  src/state/pricing_entities_controller.cpp
  src/state/product_prices/audit_rollback.cpp
  src/state/product_prices/product_price_writer_offers.cpp
  src/state/product_prices/product_price_writer_revert.cpp
  src/state/product_prices/write_settler.cpp
)
ferrolin_unity_group(ferrolin_state 6
  src/state/pricing_editor/editor_store_writer.cpp
  src/state/pricing_providers.cpp
  src/state/scope/automation_area.cpp
  src/state/scope/catalogue_area.cpp
  src/state/scope/competitors_area.cpp
  src/state/scope/history_area.cpp
  src/state/scope/platform_area.cpp
  src/state/scope/pricing_area.cpp
)
ferrolin_unity_group(ferrolin_state 7
  src/state/pricing_editor/pricing_editor_controller.cpp
  src/state/product_prices/product_write_run.cpp
  src/state/scope/scope_area.cpp
  src/state/scope/settings_area.cpp
  src/state/scope/store_wait_sleeper.cpp
  src/state/settings/settings_controller.cpp
  src/state/strategies/strategy_list_controller.cpp
  src/state/strategy_coverage_provider.cpp
)
ferrolin_unity_group(ferrolin_state 8
  src/state/strategies/strategy_editor_controller.cpp
  src/state/support/contact_us_controller.cpp
  src/state/table_watch.cpp
  src/state/watch.cpp
)
ferrolin_unity_group(App 0
  src/app/app_lifecycle_feed.cpp
  src/app/app_updates.cpp
  src/app/error_reporting.cpp
  src/app/ferrolin_app.cpp
  src/app/ferrolin_application.cpp
  src/app/host_app_review_requester.cpp
  src/app/onboarding_flag.cpp
  src/app/root_view.cpp
  src/app/routes.cpp
  src/app/start_failure_page.cpp
  src/app/title_bar_brightness.cpp
  src/ui/apps/app_detail_screen.cpp
)
ferrolin_unity_group(App 1
  src/app/startup.cpp
  src/ui/apps/app_icon_client.cpp
  src/ui/apps/app_list_screen.cpp
  src/ui/apps/app_tile.cpp
  src/ui/bulk_pricing/bulk_pricing_screen.cpp
  src/ui/bulk_pricing/sections/bulk_workspace_sections.cpp
  src/ui/bulk_pricing/sections/product_table_model.cpp
  src/ui/change_history/audit_log_screen.cpp
  src/ui/change_history/audit_log_widgets.cpp
  src/ui/competitor/competitor_ui_support.cpp
  src/ui/competitor/country_name_list.cpp
  src/ui/connections/connected_account_list.cpp
)
ferrolin_unity_group(App 2
  src/ui/bulk_pricing/sections/preview_panel.cpp
  src/ui/bulk_pricing/sections/pricing_rules_panel.cpp
  src/ui/bulk_pricing/sections/product_table.cpp
  src/ui/connections/apple_connection_form.cpp
  src/ui/connections/connection_field.cpp
  src/ui/connections/connection_form_view.cpp
  src/ui/connections/connections_screen.cpp
  src/ui/connections/google_connection_form.cpp
  src/ui/design_system/accessibility_settings.cpp
  src/ui/design_system/app_box_painter.cpp
  src/ui/design_system/app_calendar_style.cpp
  src/ui/design_system/app_check_box.cpp
)
ferrolin_unity_group(App 3
  src/ui/change_history/audit_log_list.cpp
  src/ui/competitor/competitor_analysis_screen.cpp
  src/ui/design_system/app_bottom_tray.cpp
  src/ui/design_system/app_color_tokens.cpp
  src/ui/design_system/app_control_area.cpp
  src/ui/design_system/app_elevation.cpp
  src/ui/design_system/app_emoji_painter.cpp
  src/ui/design_system/app_icon_button.cpp
  src/ui/design_system/app_image_cache.cpp
  src/ui/design_system/app_kit_widgets.cpp
  src/ui/design_system/app_page.cpp
  src/ui/design_system/app_proxy_style.cpp
)
ferrolin_unity_group(App 4
  src/ui/competitor/competitor_watch_screens.cpp
  src/ui/design_system/app_feedback.cpp
  src/ui/design_system/app_overlay_host.cpp
  src/ui/design_system/app_responsive_grid.cpp
  src/ui/design_system/app_scroll_area.cpp
  src/ui/design_system/app_sections.cpp
  src/ui/design_system/app_shadow_painter.cpp
  src/ui/design_system/app_status_tone.cpp
  src/ui/design_system/app_style_sheet.cpp
  src/ui/design_system/app_surface.cpp
  src/ui/design_system/app_text_limit.cpp
  src/ui/design_system/app_theme.cpp
)
ferrolin_unity_group(App 5
  src/ui/dashboard/dashboard_screen.cpp
  src/ui/design_system/app_theme_data.cpp
  src/ui/design_system/app_toast.cpp
  src/ui/design_system/app_wheel_guard.cpp
  src/ui/design_system/async_view.cpp
  src/ui/design_system/flow_layout.cpp
  src/ui/design_system/item_list_layout.cpp
  src/ui/design_system/navigator.cpp
  src/ui/design_system/system_appearance.cpp
  src/ui/notification_service.cpp
  src/ui/onboarding/onboarding_screen.cpp
  src/ui/onboarding/pages/connection_page.cpp
)
ferrolin_unity_group(App 6
  src/ui/design_system/app_icon.cpp
  src/ui/design_system/app_typography.cpp
  src/ui/onboarding/pages/onboarding_intro_page.cpp
  src/ui/onboarding/widgets/history_chart_painter.cpp
  src/ui/onboarding/widgets/onboarding_pager.cpp
  src/ui/onboarding/widgets/onboarding_step_header.cpp
  src/ui/onboarding/widgets/premium_background.cpp
  src/ui/platform/qt_platform_services.cpp
  src/ui/screen_context.cpp
  src/ui/widgets/config_row.cpp
  src/ui/widgets/dismiss_keyboard_on_tap_outside.cpp
  src/ui/widgets/length_limit_hint.cpp
)
ferrolin_unity_group(App 7
  src/ui/design_system/background_operations_overlay.cpp
  src/ui/help/help_screen.cpp
  src/ui/home_shell/home_shell.cpp
  src/ui/onboarding/widgets/bulk_pricing_demo.cpp
  src/ui/onboarding/widgets/onboarding_demo.cpp
  src/ui/onboarding/widgets/platform_card.cpp
  src/ui/onboarding/widgets/two_line_text.cpp
  src/ui/price_preview/price_preview_screen.cpp
  src/ui/price_preview/price_preview_sections.cpp
  src/ui/pricing_editor/draft_banner.cpp
  src/ui/pricing_editor/intro_offer_widgets.cpp
  src/ui/pricing_editor/pricing_editor_screen_sections.cpp
)
ferrolin_unity_group(App 8
  src/ui/onboarding/widgets/price_history_analysis_demo.cpp
  src/ui/pricing_editor/audit_entry_details_sheet.cpp
  src/ui/pricing_editor/base_price_section.cpp
  src/ui/pricing_editor/intro_territory_list.cpp
  src/ui/pricing_editor/price_history_section.cpp
  src/ui/pricing_editor/pricing_editor_screen.cpp
  src/ui/pricing_editor/pricing_editor_screen_sheets.cpp
  src/ui/pricing_editor/pricing_editor_screen_store_writes.cpp
  src/ui/pricing_editor/pricing_editor_shortcut_scope.cpp
  src/ui/pricing_editor/pricing_editor_widgets.cpp
  src/ui/pricing_editor/pricing_review_sheet.cpp
  src/ui/pricing_editor/pricing_rules_card.cpp
)
ferrolin_unity_group(App 9
  src/ui/onboarding/widgets/pricing_automation_demo.cpp
  src/ui/pricing_editor/editor_store_write_widgets.cpp
  src/ui/screen_action.cpp
  src/ui/strategies/strategy_editor_screen.cpp
  src/ui/strategies/strategy_list_screen.cpp
  src/ui/support/support_pages.cpp
  src/ui/widgets/app_responsive_builder.cpp
  src/ui/widgets/google_package_manager_card.cpp
  src/ui/widgets/mouse_drag_scrolling.cpp
  src/ui/widgets/network_image.cpp
  src/ui/widgets/platform_logo.cpp
  src/ui/widgets/price_ending_select.cpp
)
ferrolin_unity_group(App 10
  src/ui/settings/language_selection_screen.cpp
  src/ui/settings/settings_screen.cpp
  src/ui/widgets/app_toast_host.cpp
  src/ui/widgets/price_points_banner.cpp
  src/ui/widgets/refresh_shortcut_scope.cpp
  src/ui/widgets/rounded_panel.cpp
  src/ui/widgets/searchable_price_filter_model.cpp
  src/ui/widgets/searchable_price_select.cpp
  src/ui/widgets/start_date_picker.cpp
  src/ui/widgets/store_switch.cpp
  src/ui/widgets/strategy_icon.cpp
  src/ui/widgets/strategy_picker_sheet.cpp
)
ferrolin_unity_group(App 11
  src/ui/widgets/view_helpers.cpp
  src/ui/widgets/write_outcome_view.cpp
  src/utils/currency_format.cpp
  src/utils/localization.cpp
  src/utils/localization_keys.cpp
)
ferrolin_unity_group(darvessa_runner 0
  runner/application_setup.cpp
  runner/binary_messenger.cpp
  runner/main.cpp
  runner/main_window.cpp
  runner/method_channel.cpp
  runner/method_codec.cpp
  runner/platform_plugins.cpp
  runner/platform_software_updater.cpp
)
ferrolin_unity_group(darvessa_runner 1
  runner/plugin_registry.cpp
  runner/runner_app_host.cpp
  runner/single_instance.cpp
  runner/title_bar_appearance.cpp
)
ferrolin_unity_group(core_tests 0
  tests/data/local_assets/asset_formats_test.cpp
  tests/data/local_assets/local_asset_repository_test.cpp
  tests/data/local_db/database_schema_test.cpp
  tests/data/local_db/failing_disk_vfs.cpp
  tests/data/local_db/local_database_drafts_test.cpp
  tests/data/local_db/read_issue_list_test.cpp
  tests/data/local_db/sql_values_test.cpp
  tests/data/local_db/storage_key_test.cpp
)
ferrolin_unity_group(core_tests 1
  tests/data/local_db/local_database_automation_test.cpp
  tests/data/local_db/local_database_open_test.cpp
  tests/foundation/aes_gcm_test.cpp
  tests/foundation/asset_bundle_test.cpp
  tests/foundation/base64_test.cpp
  tests/foundation/canonical_json_test.cpp
  tests/foundation/crypto_test.cpp
  tests/foundation/date_time_test.cpp
)
ferrolin_unity_group(core_tests 2
  tests/data/local_db/local_database_competitors_test.cpp
  tests/foundation/bidi_text_test.cpp
  tests/foundation/csv_test.cpp
  tests/foundation/errors_test.cpp
  tests/foundation/fixed_number_text_test.cpp
  tests/foundation/insertion_ordered_map_test.cpp
  tests/foundation/locale_format_test.cpp
  tests/foundation/log_test.cpp
)
ferrolin_unity_group(core_tests 3
  tests/data/local_db/local_database_strategies_test.cpp
  tests/data/local_db/stored_risk_policy_test.cpp
  tests/foundation/message_format_test.cpp
  tests/foundation/number_text_test.cpp
  tests/foundation/short_date_text_test.cpp
  tests/foundation/text_test.cpp
  tests/logic/apple_entity_reference_test.cpp
  tests/logic/apple_price_point_ids_test.cpp
)
ferrolin_unity_group(core_tests 4
  tests/data/local_db/local_database_test.cpp
  tests/logic/bulk_pricing/bulk_pricing_layout_test.cpp
  tests/logic/changed_price_rows_test.cpp
  tests/logic/google_play_app_name_test.cpp
  tests/logic/google_play_pricing_test.cpp
  tests/logic/help/help_text_grammar_test.cpp
  tests/logic/help/help_topic_translations_test.cpp
  tests/logic/ladders_test.cpp
)
ferrolin_unity_group(core_tests 5
  tests/foundation/json_test.cpp
  tests/logic/app_catalog_test.cpp
  tests/logic/localized_text_test.cpp
  tests/logic/number_entry_test.cpp
  tests/logic/onboarding/onboarding_timelines_test.cpp
  tests/logic/price_candidate_test.cpp
  tests/logic/pricing_editor/intro_offer_rules_test.cpp
  tests/logic/pricing_explanation_builder_test.cpp
)
ferrolin_unity_group(core_tests 6
  tests/logic/apps/app_detail_rules_test.cpp
  tests/logic/audit_log_export_service_test.cpp
  tests/logic/automation_time_service_test.cpp
  tests/logic/change_history/audit_strategy_text_test.cpp
  tests/logic/connected_stores_test.cpp
  tests/logic/google_package_names_test.cpp
  tests/logic/price_point_ladder_export_test.cpp
  tests/logic/pricing_edit_history_test.cpp
)
ferrolin_unity_group(core_tests 7
  tests/logic/apps/app_list_rules_test.cpp
  tests/logic/price_preview/price_preview_test.cpp
  tests/logic/pricing_editor/editor_restore_plan_test.cpp
  tests/logic/pricing_strategies/pricing_strategy_options_test.cpp
  tests/logic/pricing_strategies/store_product_words_test.cpp
  tests/logic/pricing_strategies/strategy_coverage_text_test.cpp
  tests/logic/pricing_strategies/strategy_picker_choices_test.cpp
  tests/logic/search_no_match_test.cpp
)
ferrolin_unity_group(core_tests 8
  tests/logic/automation_rule_evaluator_test.cpp
  tests/logic/connections/connection_rules_test.cpp
  tests/logic/pricing_editor/editor_rules_model_test.cpp
  tests/logic/pricing_editor/editor_snapshot_test.cpp
  tests/logic/static_price_point_table_test.cpp
  tests/logic/strategy_selection_key_test.cpp
  tests/logic/subscription_plan_availability_snapshot_test.cpp
  tests/logic/support/contact_page_test.cpp
)
ferrolin_unity_group(core_tests 9
  tests/logic/base_price_followers_test.cpp
  tests/logic/connection_bulk_import_service_test.cpp
  tests/logic/dashboard/dashboard_rules_test.cpp
  tests/logic/operations/operation_card_plan_test.cpp
  tests/logic/pricing_editor/editor_write_display_test.cpp
  tests/logic/support/legal_document_test.cpp
  tests/logic/us_pacific_calendar_test.cpp
  tests/models/app_catalog_entry_test.cpp
)
ferrolin_unity_group(core_tests 10
  tests/logic/bulk_pricing/bulk_google_revert_test.cpp
  tests/logic/ppp_computer_test.cpp
  tests/logic/pricing_editor/pricing_editor_formatters_test.cpp
  tests/logic/pricing_editor/pricing_editor_rows_test.cpp
  tests/logic/settings/settings_rules_test.cpp
  tests/logic/store_price_range_test.cpp
  tests/models/app_connection_test.cpp
  tests/models/app_preferences_test.cpp
)
ferrolin_unity_group(core_tests 11
  tests/logic/bulk_pricing/bulk_preview_rules_test.cpp
  tests/logic/territory_names_test.cpp
  tests/logic/territory_price_ladder_test.cpp
  tests/models/apple_introductory_offer_test.cpp
  tests/models/audit_log_entry_test.cpp
  tests/models/automation_models_test.cpp
  tests/models/competitor_price_result_test.cpp
  tests/models/competitor_snapshot_test.cpp
)
ferrolin_unity_group(core_tests 12
  tests/logic/bulk_pricing/bulk_pricing_rows_test.cpp
  tests/logic/strategy_coverage_test.cpp
  tests/logic/strategy_template_service_test.cpp
  tests/models/connection_sync_status_test.cpp
  tests/models/custom_strategy_test.cpp
  tests/models/dashboard_action_item_test.cpp
  tests/models/iso_mappings_test.cpp
  tests/models/normalized_codes_test.cpp
)
ferrolin_unity_group(core_tests 13
  tests/logic/bulk_pricing_template_service_test.cpp
  tests/logic/pricing_change_set_builder_test.cpp
  tests/logic/pricing_risk_service_test.cpp
  tests/models/automation_rule_validator_test.cpp
  tests/models/pricing_draft_test.cpp
  tests/models/pricing_entity_key_test.cpp
  tests/models/pricing_explanation_test.cpp
  tests/models/store_price_update_result_test.cpp
)
ferrolin_unity_group(core_tests 14
  tests/logic/change_history/change_history_rules_test.cpp
  tests/models/competitor_watch_item_test.cpp
  tests/models/pricing_edit_snapshot_test.cpp
  tests/models/stored_user_text_test.cpp
  tests/models/territory_write_outcome_test.cpp
)
ferrolin_unity_group(core_tests 15
  tests/logic/change_history/store_write_audit_test.cpp
  tests/models/pricing_models_test.cpp
)
ferrolin_unity_group(core_tests 16
  tests/logic/change_history/write_outcome_test.cpp
  tests/logic/pricing_editor/pricing_editor_rules_test.cpp
  tests/models/pricing_change_set_fingerprint_test.cpp
)
ferrolin_unity_group(core_tests 17
  tests/logic/change_history/write_settlement_test.cpp
  tests/logic/price_update_rows_test.cpp
)
ferrolin_unity_group(core_tests 18
  tests/logic/competitor/competitor_screen_rules_test.cpp
  tests/logic/price_points/price_point_texts_test.cpp
)
ferrolin_unity_group(core_tests 19
  tests/logic/competitor_watch_rules_test.cpp
  tests/logic/strategies/strategy_editor_rules_test.cpp
  tests/models/pricing_change_set_test.cpp
)
ferrolin_unity_group(core_tests 20
  tests/logic/dashboard_action_service_test.cpp
)
ferrolin_unity_group(core_tests 21
  tests/logic/pricing_editor/editor_review_set_test.cpp
)
ferrolin_unity_group(core_tests 22
  tests/logic/pricing_editor/editor_store_write_rules_test.cpp
  tests/models/retry_policy_test.cpp
)
ferrolin_unity_group(core_tests 23
  tests/logic/pricing_editor/price_history_model_test.cpp
)
ferrolin_unity_group(core_tests 24
  tests/logic/pricing_editor/pricing_review_model_test.cpp
)
ferrolin_unity_group(ferrolin_fakes 0
  tests/fakes/counting_secure_store_backend.cpp
  tests/fakes/failing_key_value_store.cpp
  tests/fakes/fake_api_schema.cpp
  tests/fakes/fake_app_icon_lookup.cpp
  tests/fakes/fake_apple_client.cpp
  tests/fakes/fake_asc_api_description.cpp
  tests/fakes/fake_asc_products.cpp
  tests/fakes/fake_asc_request.cpp
)
ferrolin_unity_group(ferrolin_fakes 1
  tests/fakes/fake_app_store_connect.cpp
  tests/fakes/fake_asc_subscription_price_terms.cpp
  tests/fakes/fake_competitor_store_adapter.cpp
  tests/fakes/fake_google_api_description.cpp
  tests/fakes/fake_google_client.cpp
  tests/fakes/fake_http_client.cpp
  tests/fakes/fake_introductory_offer_terms.cpp
  tests/fakes/fake_platform_services.cpp
)
ferrolin_unity_group(ferrolin_fakes 2
  tests/fakes/fake_google_play.cpp
  tests/fakes/fake_in_app_purchase_prices.cpp
  tests/fakes/fake_price_point_ladders.cpp
  tests/fakes/fake_public_app_store.cpp
  tests/fakes/fake_software_updater.cpp
  tests/fakes/flaky_local_database.cpp
  tests/fakes/in_memory_secure_token_store.cpp
  tests/fakes/in_memory_seed_vault.cpp
)
ferrolin_unity_group(ferrolin_fakes 3
  tests/fakes/fake_quentra_server.cpp
  tests/fakes/fake_subscription_prices.cpp
  tests/fakes/loopback_server.cpp
  tests/fakes/manual_sleeper.cpp
  tests/fakes/raw_http_server.cpp
  tests/fakes/recording_error_logger.cpp
  tests/fakes/recording_quentra_service.cpp
  tests/fakes/static_price_point_asset.cpp
)
ferrolin_unity_group(ferrolin_fakes 4
  tests/fakes/fake_telegram_bot_api.cpp
  tests/fakes/loopback_http_bridge.cpp
  tests/fakes/test_ec_key.cpp
  tests/fakes/test_rsa_key.cpp
)
ferrolin_unity_group(services_tests 0
  tests/services/app_distribution_test.cpp
  tests/services/app_lifecycle_test.cpp
  tests/services/app_update_service_test.cpp
  tests/services/app_update_snapshot_test.cpp
  tests/services/apple/apple_competitor_store_adapter_parsing_test.cpp
  tests/services/apple/apple_introductory_offers_test.cpp
  tests/services/apple/apple_resource_resolver_test.cpp
  tests/services/apple/apple_static_price_points_test.cpp
)
ferrolin_unity_group(services_tests 1
  tests/services/apple/apple_catalogue_sync_test.cpp
  tests/services/apple/apple_client_credentials_test.cpp
  tests/services/apple/apple_ladder_files_test.cpp
  tests/services/apple/fake_subscription_prices_test.cpp
  tests/services/apple/json_api_members_test.cpp
  tests/services/automation_app_open_scheduler_test.cpp
  tests/services/automation_schedule_times_test.cpp
  tests/services/google/fake_google_play_regions_test.cpp
)
ferrolin_unity_group(services_tests 2
  tests/services/apple/apple_competitor_store_adapter_test.cpp
  tests/services/apple/apple_iap_price_schedules_test.cpp
  tests/services/apple/apple_lifetime_test.cpp
  tests/services/apple/apple_plan_availability_test.cpp
  tests/services/apple/apple_price_resource_deleter_test.cpp
  tests/services/apple/apple_territory_ladders_test.cpp
  tests/services/apple/fake_app_store_connect_test.cpp
  tests/services/bulk_pricing/bulk_pricing_update_service_test.cpp
)
ferrolin_unity_group(services_tests 3
  tests/services/apple/apple_current_prices_test.cpp
  tests/services/google/google_app_metadata_test.cpp
  tests/services/google/google_catalogue_test.cpp
  tests/services/google/google_key_material_test.cpp
  tests/services/google/google_play_client_credentials_test.cpp
  tests/services/google/google_service_account_test.cpp
  tests/services/google/google_store_page_test.cpp
  tests/services/google/google_test_connection_test.cpp
)
ferrolin_unity_group(services_tests 4
  tests/services/apple/apple_in_app_purchase_price_writer_test.cpp
  tests/services/apple/competitor_price_service_test.cpp
  tests/services/google/google_current_prices_test.cpp
  tests/services/google/google_token_cache_test.cpp
  tests/services/http/http_client_test.cpp
  tests/services/http/url_path_test.cpp
  tests/services/preferences_service_test.cpp
  tests/services/progress_state_test.cpp
)
ferrolin_unity_group(services_tests 5
  tests/services/apple/apple_ladder_command_test.cpp
  tests/services/apple/apple_transport_test.cpp
  tests/services/google/google_lifetime_test.cpp
  tests/services/google/google_play_products_test.cpp
  tests/services/progress_service_test.cpp
  tests/services/quentra/quentra_usage_service_test.cpp
  tests/services/quentra/remote_config_service_test.cpp
  tests/services/reporting/app_launch_logger_test.cpp
)
ferrolin_unity_group(services_tests 6
  tests/services/apple/apple_operation_tokens_test.cpp
  tests/services/apple/apple_subscription_price_items_test.cpp
  tests/services/google/google_package_discovery_test.cpp
  tests/services/http/fake_http_client_test.cpp
  tests/services/pricing/exchange_rate_repository_test.cpp
  tests/services/reporting/report_helpers_test.cpp
  tests/services/security/keychain_entry_probe_test.cpp
  tests/services/security/secure_token_store_test.cpp
)
ferrolin_unity_group(services_tests 7
  tests/services/apple/apple_price_updater_test.cpp
  tests/services/google/google_play_client_auth_test.cpp
  tests/services/http/qt_http_client_test.cpp
  tests/services/reporting/chat_bot_error_logger_test.cpp
  tests/services/security/secure_record_test.cpp
  tests/services/service_hosts_test.cpp
  tests/services/support/key_value_store_test.cpp
  tests/services/support/qt_resource_asset_bundle_test.cpp
)
ferrolin_unity_group(services_tests 8
  tests/services/apple/apple_scheduled_price_changes_test.cpp
  tests/services/google/google_price_writing_test.cpp
  tests/services/quentra/quentra_client_test.cpp
  tests/services/reporting/global_error_handler_test.cpp
  tests/services/support/completer_test.cpp
  tests/services/support/off_thread_test.cpp
  tests/services/support/qt_time_zone_database_test.cpp
  tests/services/support/secret_redactor_test.cpp
)
ferrolin_unity_group(services_tests 9
  tests/services/apple/apple_subscription_price_writer_test.cpp
  tests/services/security/rs256_key_test.cpp
  tests/services/support/sleeper_test.cpp
  tests/services/support/turn_queue_test.cpp
)
ferrolin_unity_group(services_tests 10
  tests/services/apple/apple_subscription_prices_test.cpp
)
ferrolin_unity_group(services_tests 11
  tests/services/apple/apple_subscription_write_outcomes_test.cpp
  tests/services/support/retry_test.cpp
  tests/services/support/task_helpers_test.cpp
)
ferrolin_unity_group(services_tests 12
  tests/services/pricing/ppp_compute_service_test.cpp
  tests/services/request_repeats_test.cpp
  tests/services/support/task_test_support_test.cpp
)
ferrolin_unity_group(services_tests 13
  tests/services/pricing_draft_autosave_controller_test.cpp
  tests/services/security/encrypted_secure_token_store_test.cpp
  tests/services/support/safe_error_service_test.cpp
)
ferrolin_unity_group(services_tests 14
  tests/services/store_price_update_result_adapters_test.cpp
)
ferrolin_unity_group(state_tests 0
  tests/state/app_metadata_notifier_test.cpp
  tests/state/app_preferences_controller_test.cpp
  tests/state/apps/app_detail_controller_test.cpp
  tests/state/bulk_pricing/bulk_run_progress_test.cpp
  tests/state/help/help_screen_model_test.cpp
  tests/state/home_navigation_test.cpp
  tests/state/pricing_editor/intro_offer_write_test.cpp
  tests/state/pricing_editor/review_sheet_controller_test.cpp
)
ferrolin_unity_group(state_tests 1
  tests/state/app_scope_test.cpp
  tests/state/apps/app_list_controller_test.cpp
  tests/state/bulk_pricing/bulk_pricing_screen_controller_test.cpp
  tests/state/competitor/competitor_screens_state_test.cpp
  tests/state/package_list_model_test.cpp
  tests/state/price_points/price_point_ladders_controller_test.cpp
  tests/state/pricing_edit_history_controller_test.cpp
  tests/state/pricing_editor/audit_entry_details_model_test.cpp
)
ferrolin_unity_group(state_tests 2
  tests/state/audit_log_controller_test.cpp
  tests/state/competitor_price_fetch_controller_test.cpp
  tests/state/dashboard/dashboard_screen_controller_test.cpp
  tests/state/store_wait_sleeper_test.cpp
  tests/state/support/contact_us_controller_test.cpp
)
ferrolin_unity_group(state_tests 3
  tests/state/automation_state_test.cpp
  tests/state/connections/connection_forms_test.cpp
)
ferrolin_unity_group(state_tests 4
  tests/state/bulk_pricing/bulk_preview_controller_test.cpp
  tests/state/onboarding/onboarding_controller_test.cpp
  tests/state/pricing_editor/google_suggestion_resolver_test.cpp
  tests/state/pricing_editor/intro_offer_model_test.cpp
)
ferrolin_unity_group(state_tests 5
  tests/state/change_history/audit_log_screen_controller_test.cpp
)
ferrolin_unity_group(state_tests 6
  tests/state/competitor_watch_controller_test.cpp
  tests/state/store_write_path_runs.cpp
)
ferrolin_unity_group(state_tests 7
  tests/state/connections/account_labels_test.cpp
  tests/state/pricing_editor/editor_store_writer_test.cpp
)
ferrolin_unity_group(state_tests 8
  tests/state/connections_controller_test.cpp
)
ferrolin_unity_group(state_tests 9
  tests/state/dashboard_state_test.cpp
  tests/state/store_write_rig.cpp
)
ferrolin_unity_group(state_tests 10
  tests/state/price_preview/price_preview_controller_test.cpp
)
ferrolin_unity_group(state_tests 11
  tests/state/pricing_editor/pricing_editor_controller_test.cpp
)
ferrolin_unity_group(state_tests 12
  tests/state/pricing_entities_controller_test.cpp
)
ferrolin_unity_group(state_tests 13
  tests/state/pricing_providers_test.cpp
)
ferrolin_unity_group(state_tests 14
  tests/state/product_prices/product_price_writer_test.cpp
  tests/state/settings/settings_controller_test.cpp
)
ferrolin_unity_group(state_tests 15
  tests/state/state_primitives_test.cpp
)
ferrolin_unity_group(state_tests 16
  tests/state/store_write_paths_test.cpp
)
ferrolin_unity_group(state_tests 17
  tests/state/strategy_state_test.cpp
)
ferrolin_unity_group(ui_tests 0
  tests/app/app_lifecycle_feed_test.cpp
  tests/app/app_updates_test.cpp
  tests/app/ferrolin_app_test.cpp
  tests/app/ferrolin_application_test.cpp
  tests/app/google_play_words_test.cpp
  tests/app/routes_test.cpp
  tests/app/startup_test.cpp
  tests/runner/application_setup_test.cpp
  tests/runner/main_window_test.cpp
  tests/runner/method_channel_test.cpp
  tests/runner/platform_software_updater_test.cpp
  tests/runner/runner_app_host_test.cpp
)
ferrolin_unity_group(ui_tests 1
  tests/app/title_bar_brightness_test.cpp
  tests/ui/bulk_pricing/bulk_preview_panel_test.cpp
  tests/ui/competitor/country_name_list_test.cpp
  tests/ui/design_system/app_calendar_style_test.cpp
  tests/ui/design_system/app_controls_test.cpp
  tests/ui/design_system/app_icon_test.cpp
  tests/ui/design_system/app_shadow_painter_test.cpp
  tests/ui/design_system/app_style_sheet_test.cpp
  tests/ui/design_system/app_theme_test.cpp
  tests/ui/design_system/async_view_test.cpp
  tests/ui/home_shell/bottom_tray_pages_test.cpp
  tests/ui/home_shell/home_shell_resize_test.cpp
)
ferrolin_unity_group(ui_tests 2
  tests/runner/single_instance_test.cpp
  tests/ui/apps/app_screens_test.cpp
  tests/ui/change_history/history_words_after_switch_test.cpp
  tests/ui/competitor/competitor_screens_test.cpp
  tests/ui/design_system/app_box_painter_test.cpp
  tests/ui/design_system/app_image_cache_test.cpp
  tests/ui/design_system/app_metric_tile_test.cpp
  tests/ui/design_system/app_text_limit_test.cpp
  tests/ui/design_system/app_tokens_test.cpp
  tests/ui/design_system/app_wheel_guard_test.cpp
  tests/ui/design_system/async_list_model_test.cpp
  tests/ui/design_system/feedback_overlays_test.cpp
)
ferrolin_unity_group(ui_tests 3
  tests/ui/bulk_pricing/bulk_pricing_screen_test.cpp
  tests/ui/connections/connections_screen_test.cpp
  tests/ui/design_system/app_emoji_painter_test.cpp
  tests/ui/help/help_screen_test.cpp
  tests/ui/home_shell/home_shell_test.cpp
  tests/ui/home_shell/home_shell_tray_test.cpp
  tests/ui/home_shell/wheel_over_pages_test.cpp
  tests/ui/notification_service_test.cpp
  tests/ui/price_preview/price_preview_price_points_test.cpp
  tests/ui/pricing_editor/editor_store_write_widgets_test.cpp
  tests/ui/pricing_editor/intro_offer_page_test.cpp
  tests/ui/pricing_editor/pricing_editor_price_points_test.cpp
)
ferrolin_unity_group(ui_tests 4
  tests/ui/change_history/audit_log_screen_test.cpp
  tests/ui/design_system/right_to_left_test.cpp
  tests/ui/home_shell/language_switch_routes_test.cpp
  tests/ui/price_preview/price_preview_screen_test.cpp
  tests/ui/pricing_editor/updating_overlay_outcomes_test.cpp
  tests/ui/screen_action_test.cpp
  tests/ui/strategies/strategy_list_screen_test.cpp
  tests/ui/widgets/app_responsive_builder_theme_test.cpp
  tests/ui/widgets/small_components_test.cpp
  tests/ui/widgets/store_switch_test.cpp
  tests/ui/widgets/strategy_picker_sheet_test.cpp
  tests/utils/code_texts_test.cpp
)
ferrolin_unity_group(ui_tests 5
  tests/ui/dashboard/dashboard_screen_test.cpp
  tests/ui/design_system/bottom_tray_test.cpp
  tests/ui/design_system/page_structure_test.cpp
  tests/ui/kit_gallery/kit_gallery.cpp
  tests/ui/pricing_editor/intro_offer_widgets_test.cpp
  tests/ui/pricing_editor/pricing_editor_drafts_page_test.cpp
  tests/ui/pricing_editor/pricing_editor_shortcut_scope_test.cpp
  tests/ui/pricing_editor/pricing_review_flow_test.cpp
  tests/ui/settings/settings_screen_test.cpp
  tests/ui/widgets/google_package_manager_card_test.cpp
  tests/ui/widgets/network_image_test.cpp
  tests/ui/widgets/price_points_banner_test.cpp
)
ferrolin_unity_group(ui_tests 6
  tests/ui/design_system/app_select_popup_test.cpp
  tests/ui/pricing_editor/price_history_section_test.cpp
  tests/ui/widgets/right_to_left_sentences_test.cpp
  tests/utils/currency_format_test.cpp
  tests/utils/localization_files_test.cpp
  tests/utils/localization_test.cpp
  tests/utils/translation_files_test.cpp
  tests/utils/translation_texts.cpp
)
ferrolin_unity_group(ui_tests 7
  tests/ui/design_system/navigator_test.cpp
  tests/ui/kit_gallery/kit_gallery_test.cpp
  tests/ui/platform/platform_services_test.cpp
  tests/utils/localization_keys_test.cpp
)
ferrolin_unity_group(ui_tests 8
  tests/ui/onboarding/onboarding_screen_test.cpp
  tests/ui/pricing_editor/pricing_editor_screen_test.cpp
  tests/ui/settings/language_selection_test.cpp
)
ferrolin_unity_group(ui_tests 9
  tests/ui/pricing_editor/pricing_review_sheet_test.cpp
  tests/ui/pricing_editor/pricing_rules_card_test.cpp
  tests/ui/strategies/strategy_editor_screen_test.cpp
)
ferrolin_unity_group(ui_tests 10
  tests/ui/support/support_pages_test.cpp
  tests/ui/widgets/searchable_price_select_test.cpp
)
