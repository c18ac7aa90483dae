// The maker's update site, fixed when the web app is built from the same settings as the
// native program (see vite.config.ts): the one origin update packages may come from, and the
// download page for installing by hand.
declare const __NOOKLING_UPDATE_SITE__: { host: string; downloadPage: string };

// As a URL gives it: scheme, host and a port only when it is not the default one.
export const UPDATE_SITE_ORIGIN = new URL(`https://${__NOOKLING_UPDATE_SITE__.host}`).origin;
export const DOWNLOAD_PAGE = __NOOKLING_UPDATE_SITE__.downloadPage;
