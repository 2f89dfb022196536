/**
 * Loads the owners of protected values, so each has registered its secrets before the storage
 * starts (the pages that use them load lazily). Both entry pages import this first.
 */
import "@/features/workspace/settings/settings";
import "@/shared/account/AuthSession";
