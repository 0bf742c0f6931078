import type { Locale } from '../types';
import { lookupText } from '../i18n/texts';
import { SheetOverlay } from '../ui/SheetOverlay';
import { monthShortName, type DateIndex } from './dateIndex';

export interface DateNavigatorProps {
  index: DateIndex;
  locale: Locale;
  onJump: (firstDay: string) => void;
  onClose: () => void;
}

/** A bottom sheet of the chat's years with a button for each month that has messages. */
export function DateNavigator({ index, locale, onJump, onClose }: DateNavigatorProps) {
  return (
    <SheetOverlay extraClass="datenav" onClose={onClose}>
      <h2>{lookupText(locale, 'datenav.title')}</h2>
      <div className="datenav-scroll">
        {index.map(({ year, months }) => (
          <div key={year} className="datenav-year">
            <div className="datenav-ylabel">{year}</div>
            <div className="datenav-months">
              {months.map(({ month, firstDay }) => (
                <button
                  key={month}
                  type="button"
                  className="datenav-month"
                  onClick={() => {
                    onJump(firstDay);
                    onClose();
                  }}
                >
                  {monthShortName(locale, month)}
                </button>
              ))}
            </div>
          </div>
        ))}
      </div>
    </SheetOverlay>
  );
}
