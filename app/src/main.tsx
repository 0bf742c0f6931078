import { createRoot } from 'react-dom/client';
import { DesktopRoot } from './DesktopRoot';

createRoot(document.getElementById('app')!).render(<DesktopRoot />);
