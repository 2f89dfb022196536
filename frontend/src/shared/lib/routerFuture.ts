// Opt in to the next major version's behaviour now, so the upgrade changes nothing and the router
// warns about nothing. Every router (the app's and the tests') takes these.
export const routerFuture = { v7_startTransition: true, v7_relativeSplatPath: true } as const;
