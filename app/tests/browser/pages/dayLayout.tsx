// The real stylesheet and the layout of the days, for a test that builds its own column.
/// <reference types="vite/client" />
import css from '../../../src/styles.css?inline';
import { holdBack, layDayOf, layOutDays } from '../../../src/chat/layDays';

const style = document.createElement('style');
style.textContent = css;
document.head.append(style);
Object.assign(window, { holdBack, layOutDays, layDayOf });
